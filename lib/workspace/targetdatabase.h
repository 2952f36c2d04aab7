#pragma once

#include "norvalib_global.h"

#include "foundation/enums.h"
#include "workspace/socialpost.h"

#include <QList>
#include <QMap>
#include <QMutex>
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

    // The target model keeps its indicator texts here; an existing text is
    // refused (logged) and stays once.
    void addIndicator(const QString &value);
    // Takes the indicator's hits with it; its documents stay.
    void removeIndicator(const QString &value);
    // Every indicator text in the file's row order; empty when the file cannot be read.
    QList<QString> loadIndicators();

    // Stores a document and one hit per listed indicator that exists (a text
    // listed twice gives two hits); unknown texts are skipped.
    void addDoc(const QList<QString> &indicators, const QString &value, const QString &url,
                const Enums::ContentTypes &type);
    // Appends the documents hit by the indicator, once per hit, as ObjectBase
    // children of this object: id, url as name, text as value, the content
    // type's name as image (empty for a number the type does not know).
    void loadDocs(QList<QVariant> &documents, const QString &indicator);

    // Remembers id as the evidence of later posts and records it with its
    // package path; an empty id records nothing.
    void addEvidence(const QString &id, const QString &path);
    // One row per post, in key order, each committed by itself; a post that
    // fails is logged and the next one follows. The keys are not stored.
    void addPosts(const QMap<QString, SocialPost::data> &posts);
    // Appends every evidence (its id also as name, the package path as value)
    // and every post (uid as name, HTML as value, the thumbnail as image
    // bytes), as ObjectBase children of this object.
    void loadPosts(QList<QVariant> &evidences, QList<QVariant> &posts);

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
    void addHits(int document, const QList<QString> &indicators);
    QList<int> hitDocuments(const QString &indicator);
    void loadEvidences(QList<QVariant> &evidences);
    void loadPostRows(QList<QVariant> &posts);
    bool prepare(const QString &statement);
    QString errorText() const;

    // Null until the first addEvidence.
    QString m_currentEvidenceId;
    QString m_connectionName;
    QSqlDatabase m_db;
    QSqlQuery m_query;
    // Held by addDoc for its whole run, so that a document and its hits are
    // never interleaved with another addDoc.
    QMutex m_docLock;
};
