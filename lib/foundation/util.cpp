#include "foundation/util.h"

#include "foundation/filesystemutil.h"
#include "foundation/objectbase.h"
#include "foundation/pageshotsplitter.h"
#include "foundation/sqlquerywrapper.h"
#include "foundation/workspaceaccess.h"

#include <QDebug>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlError>
#include <QTextDocument>
#include <QUrl>
#include <QXmlStreamWriter>

#include <algorithm>

namespace {

constexpr int MaxModelLineLength = 10000;

ObjectBase *objectOf(const QVariant &entry)
{
    return entry.value<ObjectBase *>();
}

QString nameOf(const QVariant &entry)
{
    const ObjectBase *object = objectOf(entry);
    return object ? object->name() : QString();
}

// Identifiers are the callers' constants; doubling any quote keeps even an odd
// name a single identifier.
QString quotedIdentifier(QString name)
{
    return name.replace(QLatin1Char('"'), QStringLiteral("\"\""));
}

QString removeEveryMatch(const QString &text, const QRegularExpression &expression)
{
    QStringList matched;
    QRegularExpressionMatchIterator it = expression.globalMatch(text);
    while (it.hasNext())
        matched.append(it.next().captured(0));
    QString result = text;
    for (const QString &match : std::as_const(matched))
        result.remove(match);
    return result;
}

// Length of the sequence a lead byte starts, 0 for a byte that cannot lead.
int utf8SequenceLength(unsigned char lead)
{
    if (lead < 0x80)
        return 1;
    if ((lead & 0xE0) == 0xC0)
        return 2;
    if ((lead & 0xF0) == 0xE0)
        return 3;
    if ((lead & 0xF8) == 0xF0)
        return 4;
    return 0;
}

unsigned char byteAt(const std::wstring &text, std::size_t index)
{
    return static_cast<unsigned char>(text[index] & 0xFF);
}

} // namespace

void Util::AddXmlJson(const QString &name, const QString &value, QJsonObject *json,
                      QXmlStreamWriter *xml)
{
    if (xml)
        xml->writeTextElement(name, value);
    if (json)
        json->insert(name, value);
}

int Util::SqlEval(QSqlDatabase &db, const QString &sql)
{
    SqlQueryWrapper wrapper(db);
    if (!wrapper.query.exec(sql)) {
        qCritical() << "Util::SqlEval" << wrapper.query.lastError().text();
        return 0;
    }
    return wrapper.query.next() ? wrapper.query.value(0).toInt() : 0;
}

bool Util::SqlUpdateField(WorkspaceDatabase *db, const QString &table, const QString &column,
                          const QString &value, const QString &keyColumn, const int key)
{
    const WorkspaceAccess *workspace = WorkspaceAccess::instance();
    if (!db || !workspace) {
        qCritical() << "Util::SqlUpdateField without a workspace database";
        return false;
    }
    if (!workspace->transaction(db, QStringLiteral("Util::SqlUpdateField")))
        return false;
    bool updated = false;
    {
        SqlQueryWrapper wrapper = workspace->sqlQueryWrapper(db);
        QSqlQuery &query = wrapper.query;
        const QString sql = QStringLiteral("UPDATE \"%1\" SET \"%2\" = ? WHERE \"%3\" = ?")
                                .arg(quotedIdentifier(table), quotedIdentifier(column),
                                     quotedIdentifier(keyColumn));
        const bool prepared = query.prepare(sql);
        if (prepared) {
            query.addBindValue(value);
            query.addBindValue(key);
        }
        updated = prepared && query.exec();
        if (!updated)
            qCritical() << "Util::SqlUpdateField" << query.lastError().text();
    }
    return workspace->transactionCommit(db) && updated;
}

int Util::findIndexById(const QString &id, const QList<QVariant> &list)
{
    for (int i = 0; i < list.size(); ++i) {
        const ObjectBase *object = objectOf(list.at(i));
        if (object && object->id() == id)
            return i;
    }
    return -1;
}

ObjectBase *Util::findObjectById(const QString &id, QList<ObjectBase *> &list)
{
    const auto it = std::find_if(list.cbegin(), list.cend(), [&id](const ObjectBase *object) {
        return object && object->id() == id;
    });
    return it == list.cend() ? nullptr : *it;
}

ObjectBase *Util::findObjectById(const QString &id, const QList<QVariant> &list)
{
    const int index = findIndexById(id, list);
    return index < 0 ? nullptr : objectOf(list.at(index));
}

ObjectBase *Util::findObjectByName(const QString &name, const QList<QVariant> &list)
{
    for (const QVariant &entry : list) {
        ObjectBase *object = objectOf(entry);
        if (object && object->name() == name)
            return object;
    }
    return nullptr;
}

Resource *Util::findResourceById(const QString &id, const QList<QVariant> &workspaces)
{
    const WorkspaceAccess *access = WorkspaceAccess::instance();
    if (id.isEmpty() || !access)
        return nullptr;
    for (const QVariant &entry : workspaces) {
        if (ObjectBase *found = findObjectById(id, access->resources(entry)))
            return access->resource(found);
    }
    return nullptr;
}

void Util::freeQObjectList(QList<QObject *> &list)
{
    for (QObject *object : std::as_const(list)) {
        if (object)
            object->deleteLater();
    }
    list.clear();
}

void Util::freeVariantList(QList<QVariant> &list)
{
    for (const QVariant &entry : std::as_const(list)) {
        if (!(entry.metaType().flags() & QMetaType::PointerToQObject))
            continue;
        if (QObject *object = entry.value<QObject *>())
            object->deleteLater();
    }
    list.clear();
}

ObjectBase *Util::hasDuplicate(const QList<QVariant> &list, const QString &name)
{
    const QString lowerName = name.toLower();
    for (const QVariant &entry : list) {
        ObjectBase *object = objectOf(entry);
        if (object && object->name().toLower() == lowerName)
            return object;
    }
    return nullptr;
}

// Resources clash only with other resources of the same kind (group or tab);
// plain objects clash by name whenever they carry an identifier.
ObjectBase *Util::hasDuplicateObject(const QList<QVariant> &list, const QVariant &candidate)
{
    const ObjectBase *object = objectOf(candidate);
    const WorkspaceAccess *access = WorkspaceAccess::instance();
    if (!object || !access)
        return nullptr;
    const Resource *candidateResource = access->resource(candidate);
    const bool candidateIsGroup = candidateResource && access->isGroup(candidateResource);
    const QString lowerName = object->name().toLower();
    for (const QVariant &entry : list) {
        if (Resource *resource = access->resource(entry)) {
            ObjectBase *other = access->object(resource);
            if (other->id() != object->id() && other->name().toLower() == lowerName
                && access->isGroup(resource) == candidateIsGroup)
                return other;
            continue;
        }
        ObjectBase *other = objectOf(entry);
        if (other && !other->id().isEmpty() && other->name().toLower() == lowerName)
            return other;
    }
    return nullptr;
}

bool Util::hasVariantListDuplicateNames(const QList<QVariant> &first,
                                        const QList<QVariant> &second)
{
    return std::any_of(first.cbegin(), first.cend(), [&second](const QVariant &entry) {
        const ObjectBase *object = objectOf(entry);
        return object && hasDuplicate(second, object->name());
    });
}

void Util::removeDuplicateNames(const QList<QVariant> &existing, QList<QVariant> &incoming)
{
    QList<QVariant> duplicates;
    for (const QVariant &entry : std::as_const(incoming)) {
        const ObjectBase *object = objectOf(entry);
        if (object && hasDuplicate(existing, object->name()))
            duplicates.append(entry);
    }
    for (const QVariant &entry : std::as_const(duplicates))
        incoming.removeOne(entry);
    freeVariantList(duplicates);
}

void Util::renameDuplicateNames(const QList<QVariant> &existing, QList<QVariant> &incoming)
{
    for (const QVariant &entry : std::as_const(incoming)) {
        ObjectBase *object = objectOf(entry);
        if (!object || !hasDuplicate(existing, object->name()))
            continue;
        QString candidate;
        int n = 0;
        do {
            candidate = QStringLiteral("%1 (%2)").arg(object->name(), QString::number(++n));
        } while (hasDuplicate(existing, candidate));
        object->setName(candidate);
    }
}

void Util::joinVariantLists(QList<QVariant> &target, const QList<QVariant> &source)
{
    target.append(source);
}

void Util::sortVariantListByName(QList<QVariant> &list)
{
    std::sort(list.begin(), list.end(), [](const QVariant &a, const QVariant &b) {
        return QString::compare(nameOf(a), nameOf(b), Qt::CaseInsensitive) < 0;
    });
}

QString Util::fromHtmlEscaped(QString text)
{
    // The ampersand goes last so that "&amp;lt;" is unescaped once, to "&lt;".
    text.replace(QStringLiteral("&quot;"), QStringLiteral("\""), Qt::CaseInsensitive);
    text.replace(QStringLiteral("&gt;"), QStringLiteral(">"), Qt::CaseInsensitive);
    text.replace(QStringLiteral("&lt;"), QStringLiteral("<"), Qt::CaseInsensitive);
    text.replace(QStringLiteral("&amp;"), QStringLiteral("&"), Qt::CaseInsensitive);
    return text;
}

QString Util::prepareHTMLForDocument(const QString &html)
{
    static const QRegularExpression style(QStringLiteral("<style.*?</style>"));
    static const QRegularExpression script(QStringLiteral("<script.*?</script>"));
    QString text = html;
    text.remove(QLatin1Char('\n'));
    return removeEveryMatch(removeEveryMatch(text, style), script);
}

QString Util::parsePlainText(const QString &html)
{
    QTextDocument document;
    document.setHtml(prepareHTMLForDocument(html));
    QString text = document.toPlainText();
    text.replace(QChar(QChar::ObjectReplacementCharacter), QLatin1Char(' '));
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return text.simplified();
}

QStringList Util::splitStringToModel(const QString &text)
{
    QString separated = text;
    separated.replace(QStringLiteral("><"), QStringLiteral(">\n<"));
    QStringList lines;
    const QStringList parts = separated.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (QString part : parts) {
        while (part.size() > MaxModelLineLength) {
            lines.append(part.left(MaxModelLineLength));
            part.remove(0, MaxModelLineLength);
        }
        lines.append(part);
    }
    return lines;
}

QString Util::makeUrl(const QString &text)
{
    if (text.contains(QStringLiteral("://")))
        return text.trimmed();
    return QStringLiteral("https://") + text.trimmed();
}

QString Util::getDomain(const QString &url)
{
    return QUrl(url, QUrl::TolerantMode).host(QUrl::FullyDecoded);
}

// A failed write leaves the previous document in place.
bool Util::saveJson(const QString &path, const QJsonDocument &document)
{
    if (FileSystemUtil::writeToBinFile(path, document.toJson(QJsonDocument::Indented), false))
        return true;
    qWarning() << "Util::saveJson failed" << path;
    return false;
}

QString Util::sizeToMB(const qint64 bytes)
{
    return QString::number(static_cast<double>(bytes) / 1000000.0, 'f', 2)
           + QStringLiteral(" MB");
}

// MemTotal of /proc/meminfo is what the kernel can use, a little below the
// installed size; 0 tells the caller the figure is unknown.
quint64 Util::totalRAM()
{
    // Files of /proc report size 0: read them whole rather than testing atEnd().
    QFile meminfo(QStringLiteral("/proc/meminfo"));
    const QList<QByteArray> lines =
        meminfo.open(QIODevice::ReadOnly) ? meminfo.readAll().split('\n') : QList<QByteArray>();
    for (const QByteArray &line : lines) {
        if (!line.startsWith("MemTotal:"))
            continue;
        bool ok = false;
        const quint64 kib = line.simplified().split(' ').value(1).toULongLong(&ok);
        if (ok)
            return kib / 1024;
    }
    qWarning() << "Util::totalRAM could not read MemTotal from /proc/meminfo";
    return 0;
}

bool Util::utf8_check_is_valid(const std::wstring &text)
{
    std::size_t i = 0;
    while (i < text.size()) {
        const unsigned char lead = byteAt(text, i);
        // 0xED followed by 0xA0..0xBF encodes a UTF-16 surrogate.
        if (lead == 0xED && i + 1 < text.size() && (byteAt(text, i + 1) & 0xA0) == 0xA0)
            return false;
        const int length = utf8SequenceLength(lead);
        if (length == 0 || i + length > text.size())
            return false;
        for (int k = 1; k < length; ++k) {
            if ((byteAt(text, i + k) & 0xC0) != 0x80)
                return false;
        }
        i += length;
    }
    return true;
}

bool Util::splitPageshots(const QString &folder, const QString &outputBase,
                          QStringList &producedFiles)
{
    return PageshotSplitter(folder, outputBase).run(producedFiles);
}
