#pragma once

#include "norvalib_global.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QtGlobal>

#include <string>

class ObjectBase;
class QJsonDocument;
class QJsonObject;
class QObject;
class QSqlDatabase;
class QXmlStreamWriter;
class Resource;
class WorkspaceDatabase;

// Small shared helpers. The list helpers take QVariant lists whose entries hold
// ObjectBase pointers (or subclasses); entries holding no object are skipped.
// Everything is reentrant.
class NORVALIB_EXPORT Util
{
public:
    Util() = delete;

    // Writes the text element when xml is given, then sets json[name] to the value.
    static void AddXmlJson(const QString &name, const QString &value, QJsonObject *json,
                           QXmlStreamWriter *xml);

    // The first column of the first row as an integer; 0 without a row or a number.
    static int SqlEval(QSqlDatabase &db, const QString &sql);
    // Sets one column of one row inside a workspace transaction; the names are the
    // callers' constants, quoted as identifiers, the value and key are bound. True
    // when the statement ran and was committed (also when no row has the key).
    static bool SqlUpdateField(WorkspaceDatabase *db, const QString &table, const QString &column,
                               const QString &value, const QString &keyColumn, const int key);

    static int findIndexById(const QString &id, const QList<QVariant> &list);
    static ObjectBase *findObjectById(const QString &id, QList<ObjectBase *> &list);
    static ObjectBase *findObjectById(const QString &id, const QList<QVariant> &list);
    static ObjectBase *findObjectByName(const QString &name, const QList<QVariant> &list);
    // Looks the id up in the resources of each workspace (QVariants holding
    // WorkspaceBase pointers); null for an empty id or when the hit is no Resource.
    static Resource *findResourceById(const QString &id, const QList<QVariant> &workspaces);

    // Schedule the objects for deferred deletion and empty the list.
    static void freeQObjectList(QList<QObject *> &list);
    static void freeVariantList(QList<QVariant> &list);

    // Case-insensitive name matches (names compared in lower case).
    static ObjectBase *hasDuplicate(const QList<QVariant> &list, const QString &name);
    static ObjectBase *hasDuplicateObject(const QList<QVariant> &list,
                                          const QVariant &candidate);
    static bool hasVariantListDuplicateNames(const QList<QVariant> &first,
                                             const QList<QVariant> &second);
    // Drops (and deletes later) incoming objects whose names clash with existing ones.
    static void removeDuplicateNames(const QList<QVariant> &existing,
                                     QList<QVariant> &incoming);
    // Renames clashing incoming objects to "name (n)" with the first free n.
    static void renameDuplicateNames(const QList<QVariant> &existing,
                                     QList<QVariant> &incoming);
    static void joinVariantLists(QList<QVariant> &target, const QList<QVariant> &source);
    // Ascending by name without regard to case; equal names keep no fixed order.
    static void sortVariantListByName(QList<QVariant> &list);

    static QString fromHtmlEscaped(QString text);
    // The HTML without line feeds, style and script elements.
    static QString prepareHTMLForDocument(const QString &html);
    // The visible text of the HTML on one line.
    static QString parsePlainText(const QString &html);
    // Lines of at most 10000 characters, one tag per line where tags touch.
    static QStringList splitStringToModel(const QString &text);

    static QString makeUrl(const QString &text);
    static QString getDomain(const QString &url);

    // Writes the document indented; true only when the whole file was written. The
    // previous file stays intact when writing fails.
    static bool saveJson(const QString &path, const QJsonDocument &document);

    // "1.23 MB" (decimal megabytes, two decimals).
    static QString sizeToMB(const qint64 bytes);
    // Installed memory in MiB; 0 (with a warning) when the system cannot tell.
    static quint64 totalRAM();
    // Each element carries one byte in its low 8 bits.
    static bool utf8_check_is_valid(const std::wstring &text);

    // Binds every "*Pageshot*.png" below folder (subfolders included) into A4
    // PDFs of at most 50 images named "<outputBase>-<start>-<end>.pdf"; each
    // finished PDF is appended to producedFiles. True when every PDF was written
    // (also when there was no image). A PDF that could not be finished is left
    // only under its name + ".incomplete". Safe on a worker thread.
    static bool splitPageshots(const QString &folder, const QString &outputBase,
                               QStringList &producedFiles);
};
