#pragma once

#include "norvalib_global.h"

#include "foundation/enums.h"
#include "foundation/sqlquerywrapper.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <QVariant>

class QSqlDatabase;
class QSqlQuery;
class Regex;
class RegexEntry;
class TrelkDatabase;
class WorkspaceDatabase;

// The regular expressions of one workspace, kept in its table "Regex" in step with
// the configuration database, the page texts scanned with them ("Regex_Source")
// and every match ("Regex_Match"); for the current tab it publishes the match
// counts of the usable expressions, the matches of the selected one, the HTML
// comments found and the Base64 texts of the last scan.
// Thread: the thread of its workspace. Only AddPage() may be called from another
// thread; it is queued to the table's thread.
class NORVALIB_EXPORT TableRegex : public QObject
{
    Q_OBJECT
    Q_PROPERTY(int regexID READ regexID WRITE setRegexID NOTIFY regexIDChanged)
    Q_PROPERTY(bool isLoading READ isLoading WRITE setIsLoading NOTIFY isLoadingChanged)
    Q_PROPERTY(int matchesCount READ matchesCount WRITE setMatchesCount NOTIFY matchesCountChanged)
    Q_PROPERTY(QVariantList matches READ matches WRITE setMatches NOTIFY matchesChanged)
    Q_PROPERTY(QVariantList regexEntries READ regexEntries WRITE setRegexEntries NOTIFY
                   regexEntriesChanged)
    Q_PROPERTY(QString comments READ comments WRITE setComments NOTIFY commentsChanged)
    Q_PROPERTY(QString base64 READ base64 WRITE setBase64 NOTIFY base64Changed)

public:
    // The internal expression that finds HTML comments, stored once per workspace.
    static const QString CommentsName; // "Norva-Comments"
    static const QString CommentsPattern;

    static const QString DBTable_Regex;       // "Regex"
    static const QString DBTable_RegexSource; // "Regex_Source"
    static const QString DBTable_RegexMatch;  // "Regex_Match"
    static const QString DBField_Regex;       // "Regex"
    static const QString DBField_Enabled;     // "Enabled"
    static const QString DBField_Url;         // "Url"
    static const QString DBField_Source;      // "Source"
    static const QString DBField_TimeStamp;   // "TimeStamp"
    static const QString DBField_Type;        // "Type"
    static const QString DBField_Match;       // "Match"
    static const QString DBField_RegexID;     // "Regex_ID"
    static const QString DBField_PageID;      // "Page_ID"

    // parent must be an open WorkspaceDatabase and database the configuration
    // database; otherwise the table logs, creates nothing and every operation
    // does nothing. database is not owned and must outlive every ReInit().
    explicit TableRegex(TrelkDatabase *database, QObject *parent = nullptr);

    // Creates the three tables and their columns where missing, on any open
    // connection whose "Tab" table exists; harmless on a complete file.
    static void createSchema(const QSqlDatabase &connection);

    // Brings the stored expressions in step with the configuration database
    // (those it no longer has stay, disabled, with their matches) and rebuilds
    // the entries; entries taken before become invalid.
    void ReInit();

    // Scans one page of the resource and tab (UIDs) and stores the texts that
    // matched with every match, replacing what the tab had: all its pages for a
    // Common scan, only its comment matches for a Comments scan. A Base64 scan
    // stores nothing and collects the Base64 texts of secondText when the tab is
    // the current one. May be called from any thread.
    void AddPage(const QString &url, const QString &firstText, const QString &secondText,
                 const QString &resource, const QString &tab, const Enums::RegexTypes &type);
    // Recounts the entries for the current tab, sorts them by count (largest
    // first) and reloads the matches of the selected expression.
    void loadMaches();
    // One line {"Reg_Type":"<name>", "Reg_Value":"<match>"} per match of every
    // entry, in list order then match order. Values are written as they are,
    // without escaping.
    QString getResult(const QString &text) const;
    // The same lines for (name, pattern) pairs; usable on any thread.
    static QString resultLines(const QList<QPair<QString, QString>> &expressions,
                               const QString &text);

    int regexID() const;
    void setRegexID(int value);
    bool isLoading() const;
    void setIsLoading(bool value);
    int matchesCount() const;
    void setMatchesCount(int value);
    // ObjectBase objects owned by the table: name the page address, value the
    // match, time stamp the page's scan time.
    QVariantList matches() const;
    // Accepts the value and changes nothing: the list follows the database.
    void setMatches(const QVariantList &value);
    // RegexEntry objects owned by the table; disposed of at the next ReInit.
    // The comments expression is never among them.
    QList<QVariant> regexEntries() const;
    // Accepts the value and changes nothing: the list follows the database.
    void setRegexEntries(const QList<QVariant> &value);
    // Every comment found in the current tab, each followed by "\n", read from
    // the database at every call; null without a comments expression.
    QString comments() const;
    // Accepts the value and changes nothing: the text follows the database.
    void setComments(const QString &value);
    // "<part> - <decoded>\n" for each Base64 part of the last Base64 scan.
    QString base64() const;
    void setBase64(const QString &value);

    // The internal comments expression; null until ReInit() has stored it.
    RegexEntry *commentsEntry() const;

public slots:
    // Each only stores the UID; nothing is reloaded.
    void setResource(const QString &rid);
    void setTab(const QString &tid);

signals:
    void regexIDChanged();
    void matchesChanged();
    void commentsChanged();
    void base64Changed();
    void matchesCountChanged();
    void regexEntriesChanged();
    void isLoadingChanged();

private:
    using MatchHash = QHash<RegexEntry *, QList<QString>>;

    bool workspaceValid() const;
    static RegexEntry *entryOf(const QVariant &value);

    void storeDefinitions();
    void storeDefinition(QSqlQuery &lookup, const Regex *definition);
    void loadRegexes(const QString &table, const QString &nameColumn, const QString &regexColumn,
                     const QString &idColumn);
    void takeCommentsEntry();
    int insertCommentsExpression();

    void scanPage(const QString &url, const QString &firstText, const QString &secondText,
                  const QString &resource, const QString &tab, const Enums::RegexTypes &type);
    void storeMatches(const QString &url, const QString &firstText, const QString &secondText,
                      const QString &resource, const QString &tab, const MatchHash &first,
                      const MatchHash &second);
    void clear(const Enums::RegexTypes &type, const QString &tab);
    void clearComments(const QString &tab);
    void clearPages(const QString &tab);
    static void matchRegex(MatchHash &hash, RegexEntry *entry, const QString &text);
    int addPage2Db(const int &tabId, const QString &source, const QString &url, const int &type);
    void addRegexMatches2Db(const MatchHash &hash, SqlQueryWrapper &insert);
    SqlQueryWrapper createQuery(const int &regexId, const QString &tab) const;
    void loadCounts();
    void loadMatchList();
    void sortEntries();
    void collectBase64(const QString &text);

    TrelkDatabase *m_database = nullptr;
    QString m_resource; // stored for the host; no operation reads it
    QString m_tab;      // the UID of the current tab
    int m_matchesCount = 0;
    QList<QVariant> m_matches;
    RegexEntry *m_commentsEntry = nullptr;
    int m_regexID = -1;
    QList<QVariant> m_regexEntries;
    WorkspaceDatabase *m_workspace = nullptr;
    bool m_isLoading = false;
    QString m_base64;
};
