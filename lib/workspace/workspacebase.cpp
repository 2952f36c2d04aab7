#include "workspace/workspacebase.h"

#include "foundation/hash.h"
#include "foundation/objectbase.h"
#include "foundation/password.h"
#include "foundation/proxy.h"
#include "workspace/resource.h"

#include <QCryptographicHash>
#include <QDebug>
#include <QRandomGenerator>

#include <cmath>

namespace {

// Digits of the seed's MD5 shown at each end of the display text.
const int SeedDigestShownDigits = 3;

// Entries of another QVariant kind still count when they convert to the resource.
qsizetype indexOfResource(const QList<QVariant> &list, const Resource *resource)
{
    for (qsizetype i = 0; i < list.size(); ++i) {
        if (list.at(i).value<Resource *>() == resource)
            return i;
    }
    return -1;
}

// Takes the first entry holding resource off list; false when none does.
bool removeFirst(QList<QVariant> &list, const Resource *resource)
{
    const qsizetype index = indexOfResource(list, resource);
    if (index < 0)
        return false;
    list.removeAt(index);
    return true;
}

} // namespace

WorkspaceBase::WorkspaceBase(QObject *parent)
    : BrowserInstanceBase(parent)
    , m_zipDownloadPassword(new Password(QString(), this))
{
    addUngroupedGroup();
}

WorkspaceBase::~WorkspaceBase()
{
    deleteResourcesLater();
}

QString WorkspaceBase::crc() const
{
    return QLatin1Char('W') + Hash::crc(id());
}

template <typename T>
void WorkspaceBase::assign(T &field, const T &value, void (WorkspaceBase::*changed)())
{
    if (field == value)
        return;
    field = value;
    notifyUnlessImporting(changed);
}

void WorkspaceBase::notifyUnlessImporting(void (WorkspaceBase::*changed)())
{
    if (!m_isImporting)
        emit(this->*changed)();
}

bool WorkspaceBase::zipDownloadEnabled() const
{
    return m_zipDownloadEnabled;
}

void WorkspaceBase::setZipDownloadEnabled(const bool &zipDownloadEnabled)
{
    assign(m_zipDownloadEnabled, zipDownloadEnabled, &WorkspaceBase::zipDownloadEnabledChanged);
}

bool WorkspaceBase::avDownloadEnabled() const
{
    return m_avDownloadEnabled;
}

void WorkspaceBase::setAvDownloadEnabled(const bool &avDownloadEnabled)
{
    assign(m_avDownloadEnabled, avDownloadEnabled, &WorkspaceBase::avDownloadEnabledChanged);
}

QString WorkspaceBase::zipDownloadDomains() const
{
    return m_zipDownloadDomains;
}

void WorkspaceBase::setZipDownloadDomains(const QString &zipDownloadDomains)
{
    assign(m_zipDownloadDomains, zipDownloadDomains, &WorkspaceBase::zipDownloadDomainsChanged);
}

int WorkspaceBase::downloadType() const
{
    return m_downloadType;
}

void WorkspaceBase::setDownloadType(const int &downloadType)
{
    assign(m_downloadType, downloadType, &WorkspaceBase::downloadTypeChanged);
}

bool WorkspaceBase::addLocationFingerprint() const
{
    return m_addLocationFingerprint;
}

void WorkspaceBase::setAddLocationFingerprint(const bool &addLocationFingerprint)
{
    assign(m_addLocationFingerprint, addLocationFingerprint,
           &WorkspaceBase::addLocationFingerprintChanged);
}

int WorkspaceBase::proxyEnabled() const
{
    return m_proxyEnabled;
}

void WorkspaceBase::setProxyEnabled(const int &proxyEnabled)
{
    assign(m_proxyEnabled, proxyEnabled, &WorkspaceBase::proxyEnabledChanged);
}

int WorkspaceBase::logoType() const
{
    return m_logoType;
}

void WorkspaceBase::setLogoType(const int &logoType)
{
    assign(m_logoType, logoType, &WorkspaceBase::logoTypeChanged);
}

bool WorkspaceBase::singleProfile() const
{
    return m_singleProfile;
}

void WorkspaceBase::setSingleProfile(const bool &singleProfile)
{
    assign(m_singleProfile, singleProfile, &WorkspaceBase::singleProfileChanged);
}

bool WorkspaceBase::overrideFingerprint() const
{
    return m_overrideFingerprint;
}

void WorkspaceBase::setOverrideFingerprint(const bool &overrideFingerprint)
{
    assign(m_overrideFingerprint, overrideFingerprint, &WorkspaceBase::overrideFingerprintChanged);
}

bool WorkspaceBase::autoRegex() const
{
    return m_autoRegex;
}

void WorkspaceBase::setAutoRegex(const bool &autoRegex)
{
    assign(m_autoRegex, autoRegex, &WorkspaceBase::autoRegexChanged);
}

bool WorkspaceBase::overrideLocation() const
{
    return m_overrideLocation;
}

void WorkspaceBase::setOverrideLocation(const bool &overrideLocation)
{
    assign(m_overrideLocation, overrideLocation, &WorkspaceBase::overrideLocationChanged);
}

double WorkspaceBase::overrideLat() const
{
    return m_overrideLat;
}

void WorkspaceBase::setOverrideLat(const double &overrideLat)
{
    assign(m_overrideLat, overrideLat, &WorkspaceBase::overrideLatChanged);
}

double WorkspaceBase::overrideLon() const
{
    return m_overrideLon;
}

void WorkspaceBase::setOverrideLon(const double &overrideLon)
{
    assign(m_overrideLon, overrideLon, &WorkspaceBase::overrideLonChanged);
}

QString WorkspaceBase::overrideFingerprintSeedHashTruncated() const
{
    return m_overrideFingerprintSeedHashTruncated;
}

void WorkspaceBase::setOverrideFingerprintSeedHashTruncated(
    const QString &overrideFingerprintSeedHashTruncated)
{
    assign(m_overrideFingerprintSeedHashTruncated, overrideFingerprintSeedHashTruncated,
           &WorkspaceBase::overrideFingerprintSeedHashTruncatedChanged);
}

bool WorkspaceBase::isLocalPasswordManager() const
{
    return m_isLocalPasswordManager;
}

void WorkspaceBase::setIsLocalPasswordManager(const bool &isLocalPasswordManager)
{
    assign(m_isLocalPasswordManager, isLocalPasswordManager,
           &WorkspaceBase::isLocalPasswordManagerChanged);
}

bool WorkspaceBase::autoDumpResources() const
{
    return m_autoDumpResources;
}

void WorkspaceBase::setAutoDumpResources(const bool &autoDumpResources)
{
    assign(m_autoDumpResources, autoDumpResources, &WorkspaceBase::autoDumpResourcesChanged);
}

bool WorkspaceBase::saveRR() const
{
    return m_saveRR;
}

void WorkspaceBase::setSaveRR(const bool &saveRR)
{
    assign(m_saveRR, saveRR, &WorkspaceBase::saveRRChanged);
}

bool WorkspaceBase::canCopy() const
{
    return m_canCopy;
}

void WorkspaceBase::setCanCopy(const bool &canCopy)
{
    assign(m_canCopy, canCopy, &WorkspaceBase::canCopyChanged);
}

bool WorkspaceBase::canCapture() const
{
    return m_canCapture;
}

void WorkspaceBase::setCanCapture(const bool &canCapture)
{
    assign(m_canCapture, canCapture, &WorkspaceBase::canCaptureChanged);
}

bool WorkspaceBase::canPaste() const
{
    return m_canPaste;
}

void WorkspaceBase::setCanPaste(const bool &canPaste)
{
    assign(m_canPaste, canPaste, &WorkspaceBase::canPasteChanged);
}

QString WorkspaceBase::userAgent() const
{
    return m_userAgent;
}

void WorkspaceBase::setUserAgent(const QString &userAgent)
{
    assign(m_userAgent, userAgent, &WorkspaceBase::userAgentChanged);
}

QString WorkspaceBase::passwordManager() const
{
    return m_passwordManager;
}

void WorkspaceBase::setPasswordManager(const QString &passwordManager)
{
    assign(m_passwordManager, passwordManager, &WorkspaceBase::passwordManagerChanged);
}

QString WorkspaceBase::caseId() const
{
    return m_caseId;
}

void WorkspaceBase::setCaseId(const QString &caseId)
{
    assign(m_caseId, caseId, &WorkspaceBase::caseIdChanged);
}

QString WorkspaceBase::dns() const
{
    return m_dns;
}

void WorkspaceBase::setDns(const QString &dns)
{
    assign(m_dns, dns, &WorkspaceBase::dnsChanged);
}

QString WorkspaceBase::blockedDomains() const
{
    return m_blockedDomains;
}

void WorkspaceBase::setBlockedDomains(const QString &blockedDomains)
{
    assign(m_blockedDomains, blockedDomains, &WorkspaceBase::blockedDomainsChanged);
}

int WorkspaceBase::dnsType() const
{
    return m_dnsType;
}

void WorkspaceBase::setDnsType(const int &dnsType)
{
    assign(m_dnsType, dnsType, &WorkspaceBase::dnsTypeChanged);
}


Password *WorkspaceBase::zipDownloadPassword() const
{
    return m_zipDownloadPassword;
}

double WorkspaceBase::overrideFingerprintSeed() const
{
    return m_overrideFingerprintSeed;
}

void WorkspaceBase::setOverrideFingerprintSeed(const double &overrideFingerprintSeed)
{
    if (m_overrideFingerprintSeed == overrideFingerprintSeed)
        return;
    m_overrideFingerprintSeed = overrideFingerprintSeed;
    const QByteArray text = QString::number(overrideFingerprintSeed, 'g', 6).toUtf8();
    const QString digest =
        QString::fromLatin1(QCryptographicHash::hash(text, QCryptographicHash::Md5).toHex());
    setOverrideFingerprintSeedHashTruncated(digest.left(SeedDigestShownDigits)
                                            + QStringLiteral("...")
                                            + digest.right(SeedDigestShownDigits));
    notifyUnlessImporting(&WorkspaceBase::overrideFingerprintSeedChanged);
}

Proxy *WorkspaceBase::proxy() const
{
    return m_proxy.data();
}

void WorkspaceBase::setProxy(Proxy *proxy)
{
    m_proxy = proxy;
    emit proxyChanged();
}

QList<QVariant> WorkspaceBase::resources() const
{
    return m_resources;
}

QList<QVariant> WorkspaceBase::resourceGroups() const
{
    return m_resourceGroups;
}

void WorkspaceBase::setResources(const QList<QVariant> &resources)
{
    if (m_resources == resources)
        return;
    m_resources = resources;
    emit resourcesChanged();
}

void WorkspaceBase::setResourceGroups(const QList<QVariant> &resourceGroups)
{
    if (m_resourceGroups == resourceGroups)
        return;
    m_resourceGroups = resourceGroups;
    emit resourceGroupsChanged();
}

bool WorkspaceBase::isImporting() const
{
    return m_isImporting;
}

// The loader adds every resource while importing; the lists are announced
// once it is done.
void WorkspaceBase::setIsImporting(const bool &isImporting)
{
    m_isImporting = isImporting;
    if (isImporting)
        return;
    emit resourcesChanged();
    emit resourceGroupsChanged();
}

void WorkspaceBase::addResource(Resource *resource)
{
    resource->setWorkspace(this);
    m_resources.append(QVariant::fromValue(resource));
    notifyUnlessImporting(&WorkspaceBase::resourcesChanged);
    if (!resource->isGroup())
        return;
    m_resourceGroups.append(QVariant::fromValue(resource));
    notifyUnlessImporting(&WorkspaceBase::resourceGroupsChanged);
}

// A position past either end would corrupt the list, so it is refused whole.
void WorkspaceBase::insertResource(const int &index, Resource *resource)
{
    if (!resource || index < 0 || index > m_resources.size()) {
        qWarning() << "WorkspaceBase::insertResource ignored an invalid resource or position";
        return;
    }
    resource->setWorkspace(this);
    m_resources.insert(index, QVariant::fromValue(resource));
    notifyUnlessImporting(&WorkspaceBase::resourcesChanged);
    if (!resource->isGroup())
        return;
    rebuildResourceGroups();
    notifyUnlessImporting(&WorkspaceBase::resourceGroupsChanged);
}

void WorkspaceBase::removeResource(Resource *resource)
{
    if (removeFirst(m_resources, resource))
        notifyUnlessImporting(&WorkspaceBase::resourcesChanged);
    if (resource->isGroup() && removeFirst(m_resourceGroups, resource))
        notifyUnlessImporting(&WorkspaceBase::resourceGroupsChanged);
}

void WorkspaceBase::freeResources()
{
    deleteResourcesLater();
    m_resources.clear();
    m_resourceGroups.clear();
    addUngroupedGroup();
}

void WorkspaceBase::addUngroupedGroup()
{
    auto *group = new Resource(this);
    group->setId(QString());
    group->setName(tr("Ungrouped"));
    group->setIsGroup(true);
    group->setWorkspace(this);
    m_resources.append(QVariant::fromValue(group));
    m_resourceGroups.append(QVariant::fromValue(group));
}

QList<QVariant> WorkspaceBase::collectNonGroupResources() const
{
    QList<QVariant> members;
    for (const QVariant &entry : m_resources) {
        const Resource *resource = entry.value<Resource *>();
        if (!resource || !resource->isGroup())
            members.append(entry);
    }
    return members;
}

QList<Resource *> WorkspaceBase::collectResourcesOfGroup(Resource *group) const
{
    QList<Resource *> members;
    const qsizetype start = indexOfResource(m_resources, group) + 1;
    for (qsizetype i = start; i < m_resources.size(); ++i) {
        Resource *resource = m_resources.at(i).value<Resource *>();
        if (resource && resource->isGroup())
            break;
        if (resource)
            members.append(resource);
    }
    return members;
}

int WorkspaceBase::getObjectIndex(const QVariantList &proxies, const QVariant &id) const
{
    const ObjectBase *wanted = id.value<ObjectBase *>();
    if (!wanted)
        return -1;
    for (qsizetype i = 0; i < proxies.size(); ++i) {
        const ObjectBase *object = proxies.at(i).value<ObjectBase *>();
        if (object && object->id() == wanted->id())
            return int(i);
    }
    return -1;
}

void WorkspaceBase::resetOverrideFingerprintSeed()
{
    const quint64 bits = QRandomGenerator::global()->generate64() >> 11;
    setOverrideFingerprintSeed(std::ldexp(double(bits), -53));
}

void WorkspaceBase::rebuildResourceGroups()
{
    m_resourceGroups.clear();
    for (const QVariant &entry : std::as_const(m_resources)) {
        const Resource *resource = entry.value<Resource *>();
        if (resource && resource->isGroup())
            m_resourceGroups.append(entry);
    }
}

void WorkspaceBase::deleteResourcesLater()
{
    for (const QVariant &entry : std::as_const(m_resources)) {
        if (Resource *resource = entry.value<Resource *>())
            resource->deleteLater();
    }
}
