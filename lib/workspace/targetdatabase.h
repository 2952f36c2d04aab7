#pragma once

#include "norvalib_global.h"

#include "workspace/socialpost.h"

#include <QMap>
#include <QObject>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>

// The SQLite database of one investigation target: its indicators, the
// documents they were found in, the evidence acquired for it and the social
// posts found in each evidence. Every instance has a connection of its own,
// also on the same file. Used only on the thread that created it. Failures are
// logged; nothing is thrown or returned.
class NORVALIB_EXPORT TargetDatabase : public QObject
{
    Q_OBJECT

public:
    // Opens or creates the file at path and creates the missing tables.
    TargetDatabase(const QString &path, QObject *parent = nullptr);
    ~TargetDatabase() override;

    // Remembers id as the evidence of later posts and records it with its
    // package path; an empty id records nothing.
    void addEvidence(const QString &id, const QString &path);
    // One row per post, in key order, each committed by itself; a post that
    // fails is logged and the next one follows. The keys are not stored.
    void addPosts(const QMap<QString, SocialPost::data> &posts);

    static const QString TableEvidencesName;
    static const QString TableIndicatorsName;
    static const QString TableDocName;
    static const QString TableHitName;
    static const QString TablePostsName;
    static const QString FieldId;
    static const QString FieldPath;
    static const QString FieldValue;
    static const QString FieldTimeStamp;
    static const QString FieldUrl;
    static const QString FieldType;
    static const QString FieldUid;
    static const QString FieldHtml;
    static const QString FieldThumb;

private:
    void createTables();
    void runCreate(const char *failureText, const QString &table, const QString &statement);
    void addTypeColumn();
    bool prepare(const QString &statement);
    QString errorText() const;

    // Null until the first addEvidence.
    QString m_currentEvidenceId;
    QString m_connectionName;
    QSqlDatabase m_db;
    QSqlQuery m_query;
};
