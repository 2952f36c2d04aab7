#pragma once

#include "norvalib_global.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QVariant>

class RegexEntry;
class WorkspaceDatabase;

// The regular expressions of one workspace, kept in its table "Regex", and the
// list of the usable ones (enabled rows). Thread: the thread of its workspace;
// regexEntries() must not be read from another thread.
class NORVALIB_EXPORT TableRegex : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QVariantList regexEntries READ regexEntries WRITE setRegexEntries
                   NOTIFY regexEntriesChanged)

public:
    static const QString CommentsName;     // "Norva-Comments"
    static const QString CommentsPattern;

    // parent must be an open WorkspaceDatabase; otherwise the table stays empty.
    explicit TableRegex(QObject *parent = nullptr);

    // Rebuilds the entries from the stored expressions.
    void ReInit();

    // RegexEntry objects owned by the table; disposed of at the next ReInit.
    QList<QVariant> regexEntries() const;
    // Accepts the value and changes nothing: the list follows the database.
    void setRegexEntries(const QList<QVariant> &value);
    // The internal expression that finds HTML comments; null when not stored.
    RegexEntry *commentsEntry() const;

    const QString Regex = QStringLiteral("Regex");
    const QString Name = QStringLiteral("Name");
    const QString RegexColumn = QStringLiteral("Regex");
    const QString Enabled = QStringLiteral("Enabled");

signals:
    void regexEntriesChanged();

private:
    void createTables();
    void loadRegexes(const QString &table, const QString &nameColumn,
                     const QString &regexColumn, const QString &idColumn);
    void takeCommentsEntry();

    WorkspaceDatabase *m_workspace = nullptr;
    RegexEntry *m_commentsEntry = nullptr;
    QList<QVariant> m_regexEntries;
};
