#include "capture/osintedit.h"

#include "capture/domainsettings.h"
#include "capture/expandersettings.h"
#include "foundation/filesystemutil.h"
#include "foundation/util.h"

#include <QDebug>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonParseError>

namespace {

const QString DomainsKey = QStringLiteral("domains");

// Entries are matched by their first key (sorted order), lower-cased, as the
// engine reads them.
QString entryDomain(const QJsonValue &entry)
{
    return entry.toObject().keys().value(0).toLower();
}

QJsonArray patterns(const QString &rgx)
{
    // Empty lines stay: a text ending with a newline ends with an empty pattern.
    return QJsonArray::fromStringList(rgx.split(QLatin1Char('\n')));
}

QJsonArray withoutDomain(const QJsonArray &entries, const QString &domain)
{
    // With no domain to drop, entries without a key (not written by the editor)
    // are kept rather than matched.
    if (domain.isEmpty())
        return entries;
    QJsonArray kept;
    for (const QJsonValue &entry : entries) {
        if (entryDomain(entry) != domain)
            kept.append(entry);
    }
    return kept;
}

QJsonObject withGeneric(QJsonObject entry, const QString &name, const QString &tag,
                        const QJsonArray &regex)
{
    // Only "tag" and "regex" change: the user's other keys stay.
    QJsonObject settings = entry.value(name).toObject();
    QJsonObject expander = settings.value(QStringLiteral("expander")).toObject();
    QJsonObject generic = expander.value(QStringLiteral("generic")).toObject();
    generic.insert(QStringLiteral("tag"), tag);
    generic.insert(QStringLiteral("regex"), regex);
    expander.insert(QStringLiteral("generic"), generic);
    settings.insert(QStringLiteral("expander"), expander);
    entry.insert(name, settings);
    return entry;
}

// An entry written with capitals moves under its lower-cased key, where the
// engine looks its settings up.
QJsonObject underLowerKey(QJsonObject entry)
{
    const QString key = entry.keys().value(0);
    const QString lower = key.toLower();
    if (key != lower && !entry.contains(lower))
        entry.insert(lower, entry.take(key));
    return entry;
}

QJsonArray withUpdatedEntries(const QJsonArray &entries, const QString &name, const QString &tag,
                              const QJsonArray &regex)
{
    QJsonArray updated;
    for (const QJsonValue &entry : entries) {
        updated.append(entryDomain(entry) == name
                           ? withGeneric(underLowerKey(entry.toObject()), name, tag, regex)
                           : entry);
    }
    return updated;
}

QJsonObject newEntry(const QString &name, const QString &tag, const QJsonArray &regex)
{
    return withGeneric(QJsonObject(), name, tag, regex);
}

} // namespace

OsintEdit::OsintEdit(const QString &path, QObject *parent)
    : QObject(parent)
    , filePath(path)
{
    const std::optional<QJsonObject> document = readDocument();
    qDebug() << "OsintEdit" << filePath;
    if (document)
        listEntries(*document);
}

QStringList OsintEdit::domains() const { return _domains; }

QString OsintEdit::activeDomain() const { return _activeDomain; }

QString OsintEdit::activeRegex() { return entries[_activeDomain].regex; }

QString OsintEdit::activeTag() { return entries[_activeDomain].tag; }

void OsintEdit::setActiveDomain(const QString &name)
{
    const QString domain = name.toLower();
    _activeDomain = domain;
    entries[domain]; // the fields read it with insertion: an empty entry for a new domain
    emit activeRegexChanged();
    emit activeTagChanged();
    emit activeDomainChanged();
}

void OsintEdit::setActiveRegex(const QString &regex)
{
    Q_UNUSED(regex);
    emit activeRegexChanged();
}

void OsintEdit::setActiveTag(const QString &tag)
{
    Q_UNUSED(tag);
    emit activeTagChanged();
}

void OsintEdit::setDomains(const QStringList &domains)
{
    Q_UNUSED(domains);
}

void OsintEdit::add(const QString &typed, const QString &tag, const QString &rgx)
{
    const QString name = typed.toLower();
    if (name.isEmpty())
        return;
    const std::optional<QJsonObject> document = documentForEdit();
    if (!document)
        return;
    if (entries.contains(name)) {
        saveEntry(*document, name, tag, rgx);
        return;
    }
    // The active entry goes and the new one comes in one write, so a rename is
    // never half done on disk.
    QJsonArray list = withoutDomain(document->value(DomainsKey).toArray(), _activeDomain);
    list.append(newEntry(name, tag, patterns(rgx)));
    if (!writeDocument(*document, list))
        return;
    forgetActiveDomain();
    _activeDomain = name;
    _domains.append(name);
    entries.insert(name, {rgx, tag});
    emitListChanged();
}

void OsintEdit::save(const QString &name, const QString &tag, const QString &rgx)
{
    const std::optional<QJsonObject> document = documentForEdit();
    if (document)
        saveEntry(*document, name.toLower(), tag, rgx);
}

void OsintEdit::remove()
{
    const std::optional<QJsonObject> document = documentForEdit();
    if (!document)
        return;
    const QJsonArray list = withoutDomain(document->value(DomainsKey).toArray(), _activeDomain);
    if (writeDocument(*document, list))
        forgetActiveDomain();
}

// A missing file is an empty one (readFile logs it); one that is there but
// cannot be read or understood gives nothing, so that it is never replaced.
std::optional<QJsonObject> OsintEdit::readDocument() const
{
    const QFileInfo info(filePath);
    const QByteArray bytes = FileSystemUtil::readFile(filePath);
    if (!info.exists())
        return QJsonObject();
    if (!info.isFile() || !info.isReadable() || (bytes.isEmpty() && info.size() > 0)) {
        qCritical().noquote() << "OsintEdit: cannot read" << filePath
                              << "- it is left untouched and no edit is saved";
        return std::nullopt;
    }
    if (bytes.trimmed().isEmpty())
        return QJsonObject();
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError) {
        qCritical().noquote() << "OsintEdit:" << filePath << "is not JSON (" + error.errorString()
                              << "at offset" << error.offset
                              << ") - it is left untouched and no edit is saved";
        return std::nullopt;
    }
    const QJsonObject object = document.object();
    if (!document.isObject()
        || (object.contains(DomainsKey) && !object.value(DomainsKey).isArray())) {
        qCritical().noquote() << "OsintEdit:" << filePath
                              << "holds no \"domains\" list - it is left untouched and no edit "
                                 "is saved";
        return std::nullopt;
    }
    return object;
}

// The file as it is now; a file mended since the model was built unusable is
// listed first, so that the model shows what the edit is applied to.
std::optional<QJsonObject> OsintEdit::documentForEdit()
{
    const std::optional<QJsonObject> document = readDocument();
    if (document && !_fileListed) {
        listEntries(*document);
        emit domainsChanged();
    }
    return document;
}

bool OsintEdit::writeDocument(QJsonObject document, const QJsonArray &domains) const
{
    document.insert(DomainsKey, domains);
    if (Util::saveJson(filePath, QJsonDocument(document)))
        return true;
    qCritical().noquote() << "OsintEdit: could not save" << filePath
                          << "- the edit is dropped and the file keeps its previous content";
    return false;
}

void OsintEdit::listEntries(const QJsonObject &document)
{
    const QJsonDocument overrides(document);
    QJsonArray list = document.value(DomainsKey).toArray();
    for (qsizetype i = 0; i < list.size(); ++i) {
        const DomainSettings settings(list[i], overrides);
        _domains.append(settings.domain);
        // An entry without a readable expander is listed with an empty tag and regex.
        const ExpanderSettings *expander = settings.expander();
        const QString regex = expander ? expander->userRegex().join(QLatin1Char('\n')) : QString();
        entries.insert(settings.domain, {regex, expander ? expander->tag() : QString()});
    }
    _fileListed = true;
}

void OsintEdit::saveEntry(const QJsonObject &document, const QString &name, const QString &tag,
                          const QString &rgx)
{
    // Rewritten even when no entry matches, as the editor always did.
    const QJsonArray list =
        withUpdatedEntries(document.value(DomainsKey).toArray(), name, tag, patterns(rgx));
    if (writeDocument(document, list))
        entries.insert(name, {rgx, tag});
}

void OsintEdit::forgetActiveDomain()
{
    _domains.removeOne(_activeDomain);
    entries.remove(_activeDomain);
    _activeDomain.clear();
    emitListChanged();
}

void OsintEdit::emitListChanged()
{
    emit domainsChanged();
    emit activeDomainChanged();
    emit activeTagChanged();
    emit activeRegexChanged();
}
