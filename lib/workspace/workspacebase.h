#pragma once

#include "norvalib_global.h"

#include "workspace/browserinstancebase.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QVariant>

class Password;
class Proxy;
class Resource;

Q_MOC_INCLUDE("foundation/password.h")
Q_MOC_INCLUDE("foundation/proxy.h")

// One investigation workspace: its browser settings, the investigator's
// permissions, download settings, fingerprint and location overrides, proxy
// and its ordered list of resources (QVariants holding Resource pointers) in
// which group entries head the tabs that follow them. While importing, its own
// setters and list operations hold their signals back. The proxy is not owned
// and reads as none once destroyed. Used on the thread that owns it.
class NORVALIB_EXPORT WorkspaceBase : public BrowserInstanceBase
{
    Q_OBJECT
    Q_PROPERTY(bool zipDownloadEnabled READ zipDownloadEnabled WRITE setZipDownloadEnabled NOTIFY
                   zipDownloadEnabledChanged)
    Q_PROPERTY(bool avDownloadEnabled READ avDownloadEnabled WRITE setAvDownloadEnabled NOTIFY
                   avDownloadEnabledChanged)
    Q_PROPERTY(QString zipDownloadDomains READ zipDownloadDomains WRITE setZipDownloadDomains
                   NOTIFY zipDownloadDomainsChanged)
    Q_PROPERTY(Password *zipDownloadPassword READ zipDownloadPassword CONSTANT)
    Q_PROPERTY(int downloadType READ downloadType WRITE setDownloadType NOTIFY downloadTypeChanged)
    Q_PROPERTY(bool addLocationFingerprint READ addLocationFingerprint WRITE
                   setAddLocationFingerprint NOTIFY addLocationFingerprintChanged)
    Q_PROPERTY(int proxyEnabled READ proxyEnabled WRITE setProxyEnabled NOTIFY proxyEnabledChanged)
    Q_PROPERTY(Proxy *proxy READ proxy WRITE setProxy NOTIFY proxyChanged)
    Q_PROPERTY(QVariantList resources READ resources WRITE setResources NOTIFY resourcesChanged)
    Q_PROPERTY(QVariantList resourceGroups READ resourceGroups WRITE setResourceGroups NOTIFY
                   resourceGroupsChanged)
    Q_PROPERTY(int logoType READ logoType WRITE setLogoType NOTIFY logoTypeChanged)
    Q_PROPERTY(
        bool singleProfile READ singleProfile WRITE setSingleProfile NOTIFY singleProfileChanged)
    Q_PROPERTY(bool overrideFingerprint READ overrideFingerprint WRITE setOverrideFingerprint
                   NOTIFY overrideFingerprintChanged)
    Q_PROPERTY(bool autoRegex READ autoRegex WRITE setAutoRegex NOTIFY autoRegexChanged)
    Q_PROPERTY(bool overrideLocation READ overrideLocation WRITE setOverrideLocation NOTIFY
                   overrideLocationChanged)
    Q_PROPERTY(double overrideFingerprintSeed READ overrideFingerprintSeed WRITE
                   setOverrideFingerprintSeed NOTIFY overrideFingerprintSeedChanged)
    Q_PROPERTY(double overrideLat READ overrideLat WRITE setOverrideLat NOTIFY overrideLatChanged)
    Q_PROPERTY(double overrideLon READ overrideLon WRITE setOverrideLon NOTIFY overrideLonChanged)
    Q_PROPERTY(
        QString overrideFingerprintSeedHashTruncated READ overrideFingerprintSeedHashTruncated
            WRITE setOverrideFingerprintSeedHashTruncated NOTIFY
                overrideFingerprintSeedHashTruncatedChanged)
    Q_PROPERTY(bool isLocalPasswordManager READ isLocalPasswordManager WRITE
                   setIsLocalPasswordManager NOTIFY isLocalPasswordManagerChanged)
    Q_PROPERTY(bool autoDumpResources READ autoDumpResources WRITE setAutoDumpResources NOTIFY
                   autoDumpResourcesChanged)
    Q_PROPERTY(bool saveRR READ saveRR WRITE setSaveRR NOTIFY saveRRChanged)
    Q_PROPERTY(bool canCopy READ canCopy WRITE setCanCopy NOTIFY canCopyChanged)
    Q_PROPERTY(bool canCapture READ canCapture WRITE setCanCapture NOTIFY canCaptureChanged)
    Q_PROPERTY(bool canPaste READ canPaste WRITE setCanPaste NOTIFY canPasteChanged)
    Q_PROPERTY(QString userAgent READ userAgent WRITE setUserAgent NOTIFY userAgentChanged)
    Q_PROPERTY(QString passwordManager READ passwordManager WRITE setPasswordManager NOTIFY
                   passwordManagerChanged)
    Q_PROPERTY(QString caseId READ caseId WRITE setCaseId NOTIFY caseIdChanged)
    Q_PROPERTY(QString dns READ dns WRITE setDns NOTIFY dnsChanged)
    Q_PROPERTY(QString blockedDomains READ blockedDomains WRITE setBlockedDomains NOTIFY
                   blockedDomainsChanged)
    Q_PROPERTY(int dnsType READ dnsType WRITE setDnsType NOTIFY dnsTypeChanged)

public:
    explicit WorkspaceBase(QObject *parent = nullptr);
    // Schedules every listed resource for deletion.
    ~WorkspaceBase() override;

    // "W" and the CRC-32 text of the identifier: a short stable tag.
    QString crc() const override;

    bool zipDownloadEnabled() const;
    void setZipDownloadEnabled(const bool &zipDownloadEnabled);
    bool avDownloadEnabled() const;
    void setAvDownloadEnabled(const bool &avDownloadEnabled);
    QString zipDownloadDomains() const;
    void setZipDownloadDomains(const QString &zipDownloadDomains);
    int downloadType() const;
    void setDownloadType(const int &downloadType);
    bool addLocationFingerprint() const;
    void setAddLocationFingerprint(const bool &addLocationFingerprint);
    int proxyEnabled() const;
    void setProxyEnabled(const int &proxyEnabled);
    int logoType() const;
    void setLogoType(const int &logoType);
    bool singleProfile() const;
    void setSingleProfile(const bool &singleProfile);
    bool overrideFingerprint() const;
    void setOverrideFingerprint(const bool &overrideFingerprint);
    bool autoRegex() const;
    void setAutoRegex(const bool &autoRegex);
    bool overrideLocation() const;
    void setOverrideLocation(const bool &overrideLocation);
    double overrideLat() const;
    void setOverrideLat(const double &overrideLat);
    double overrideLon() const;
    void setOverrideLon(const double &overrideLon);
    QString overrideFingerprintSeedHashTruncated() const;
    void setOverrideFingerprintSeedHashTruncated(
        const QString &overrideFingerprintSeedHashTruncated);
    bool isLocalPasswordManager() const;
    void setIsLocalPasswordManager(const bool &isLocalPasswordManager);
    bool autoDumpResources() const;
    void setAutoDumpResources(const bool &autoDumpResources);
    bool saveRR() const;
    void setSaveRR(const bool &saveRR);
    bool canCopy() const;
    void setCanCopy(const bool &canCopy);
    bool canCapture() const;
    void setCanCapture(const bool &canCapture);
    bool canPaste() const;
    void setCanPaste(const bool &canPaste);
    QString userAgent() const;
    void setUserAgent(const QString &userAgent);
    QString passwordManager() const;
    void setPasswordManager(const QString &passwordManager);
    QString caseId() const;
    void setCaseId(const QString &caseId);
    QString dns() const;
    void setDns(const QString &dns);
    QString blockedDomains() const;
    void setBlockedDomains(const QString &blockedDomains);
    int dnsType() const;
    void setDnsType(const int &dnsType);

    // The scrambled zip password; owned by the workspace and never replaced.
    Password *zipDownloadPassword() const;

    double overrideFingerprintSeed() const;
    // Also refreshes the display text: the first and last three hexadecimal
    // digits of the MD5 of the seed's text.
    void setOverrideFingerprintSeed(const double &overrideFingerprintSeed);

    Proxy *proxy() const;
    // Always notifies, also for the same pointer and while importing.
    void setProxy(Proxy *proxy);

    // Copies of the lists; the objects stay owned as they are.
    QList<QVariant> resources() const;
    QList<QVariant> resourceGroups() const;
    // Replace a list and notify when it differs, importing or not; neither
    // touches the other list nor the resources.
    void setResources(const QList<QVariant> &resources);
    void setResourceGroups(const QList<QVariant> &resourceGroups);

    bool isImporting() const;
    // Turning importing off notifies both lists once each.
    void setIsImporting(const bool &isImporting);

    // The list operations take a valid resource. They set the resource's
    // workspace and keep resourceGroups equal to the group entries of
    // resources, in order. insertResource refuses, with a warning, a null
    // resource or an index outside 0 to the number of resources.
    void addResource(Resource *resource);
    void insertResource(const int &index, Resource *resource);
    // Takes the first entry off the lists; the object is neither deleted nor
    // told it left.
    void removeResource(Resource *resource);
    // Schedules every listed resource for deletion and starts over with the
    // Ungrouped group alone; no signal.
    void freeResources();
    // Appends a new Ungrouped group (empty identifier) to both lists; no signal.
    void addUngroupedGroup();

    // The non-group entries of resources, in order.
    QList<QVariant> collectNonGroupResources() const;
    // The non-group entries after group up to the next group; from the start of
    // the list when group is not listed.
    QList<Resource *> collectResourcesOfGroup(Resource *group) const;

public slots:
    // The position of the first element whose identifier is that of the object
    // held in id; -1 when id holds none or nothing matches.
    int getObjectIndex(const QVariantList &proxies, const QVariant &id) const;
    // A new seed drawn uniformly from [0, 1).
    void resetOverrideFingerprintSeed();

signals:
    void userAgentChanged();
    void zipDownloadPasswordChanged();
    void zipDownloadEnabledChanged();
    void avDownloadEnabledChanged();
    void zipDownloadDomainsChanged();
    void downloadTypeChanged();
    void canCopyChanged();
    void canCaptureChanged();
    void canPasteChanged();
    void dnsChanged();
    void dnsTypeChanged();
    void caseIdChanged();
    void saveRRChanged();
    void autoDumpResourcesChanged();
    void overrideLocationChanged();
    void overrideLatChanged();
    void overrideLonChanged();
    void autoRegexChanged();
    void isLocalPasswordManagerChanged();
    void passwordManagerChanged();
    void blockedDomainsChanged();
    void resourcesChanged();
    void resourceGroupsChanged();
    void singleProfileChanged();
    void proxyChanged();
    void proxyEnabledChanged();
    void logoTypeChanged();
    void addLocationFingerprintChanged();
    void overrideFingerprintChanged();
    void overrideFingerprintSeedChanged();
    void overrideFingerprintSeedHashTruncatedChanged();

private:
    template <typename T>
    void assign(T &field, const T &value, void (WorkspaceBase::*changed)());
    void notifyUnlessImporting(void (WorkspaceBase::*changed)());
    void rebuildResourceGroups();
    void deleteResourcesLater();

    bool m_isLocalPasswordManager = false;
    QString m_passwordManager;
    int m_logoType = 0;
    int m_proxyEnabled = 0;
    bool m_singleProfile = false;
    bool m_addLocationFingerprint = false;
    bool m_overrideFingerprint = false;
    bool m_overrideLocation = false;
    bool m_autoRegex = false;
    bool m_autoDumpResources = false;
    bool m_saveRR = false;
    bool m_canCopy = false;
    bool m_canPaste = false;
    bool m_canCapture = false;
    int m_downloadType = 0;
    bool m_zipDownloadEnabled = false;
    bool m_avDownloadEnabled = false;
    QString m_zipDownloadDomains;
    double m_overrideFingerprintSeed = 0.0;
    double m_overrideLat = 51.1739726374;
    double m_overrideLon = -1.82237671048;
    QString m_dns;
    QString m_blockedDomains;
    QString m_userAgent;
    Password *m_zipDownloadPassword = nullptr;
    int m_dnsType = 0;
    QString m_overrideFingerprintSeedHashTruncated;
    QString m_caseId;
    QList<QVariant> m_resources;
    QList<QVariant> m_resourceGroups;
    QPointer<Proxy> m_proxy;
    bool m_isImporting = false;
};
