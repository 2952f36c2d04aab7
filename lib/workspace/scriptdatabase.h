#pragma once

#include "norvalib_global.h"

#include <QList>
#include <QObject>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QVariant>

class ObjectBase;

// The results of scripts run on pages, kept in "script.sqlite" in the
// domain's application-data folder: one row per script file and one per
// result. The domain and both data folders must be set before construction;
// they are read once there. Every instance has a connection of its own, also
// on the same file. Used only on the thread that created it. Failures are
// logged; nothing is thrown or returned.
class NORVALIB_EXPORT ScriptDatabase : public QObject
{
    Q_OBJECT

public:
    explicit ScriptDatabase(QObject *parent = nullptr);
    ~ScriptDatabase() override;

    // Appends one ObjectBase child of this object per script: row id, path as name.
    void load(QList<QVariant> &scripts);
    // Appends the results of a script from load, then sorts the whole list,
    // earlier entries included, newest first. Entries that hold no ObjectBase
    // go last; a null script appends nothing.
    void loadResult(ObjectBase *script, QList<QVariant> &results);
    // Records one run of the script at path, which is kept without the user
    // data folder and domain; the script row is made on its first run.
    void store(const QString &path, const QString &value, const QString &url,
               const QString &input);

    static const QString TableScript;
    static const QString TableResult;
    static const QString FieldId;
    static const QString FieldPath;
    static const QString FieldTimeStamp;
    static const QString FieldValue;
    static const QString FieldUrl;
    static const QString FieldDomain;
    static const QString FieldInput;

private:
    void createTables();
    void runCreate(const char *failureText, const QString &table, const QString &statement);
    int scriptId(const QString &relativePath);
    ObjectBase *resultObject();
    static void sortNewestFirst(QList<QVariant> &results);
    bool prepare(const QString &statement);
    QString errorText() const;

    QString m_connectionName;
    QSqlDatabase m_db;
    QSqlQuery m_query;
    // Removed from every stored script path.
    QString m_scriptPathPrefix;
};
