#pragma once

#include "norvalib_global.h"

#include <QByteArray>
#include <QFuture>
#include <QJsonObject>
#include <QList>
#include <QPair>
#include <QString>

#include <memory>

class QJsonArray;
class RequestResponse;
class TableDocumentsFTS;
class TableRegex;
class TableRequestResponse;

// Turns one captured response into files of a dump folder, runs the user's
// response script over them and queues what was gathered for the full-text index.
// The work runs on the global thread pool; only the snapshot is taken on the
// calling thread, and the task never reads the exchange object.
class NORVALIB_EXPORT ResponseDump
{
public:
    // Pairs of (name, expression), in the regular-expression table's order.
    using RegexList = QList<QPair<QString, QString>>;

    // Takes the snapshot on the calling thread and starts the dump task. A finished
    // future when there is no exchange, no dump folder or the exchange's uid is not
    // a plain file name.
    static QFuture<void> start(TableRequestResponse *table, RequestResponse *exchange,
                               const QString &dumpFolder, const QByteArray &body,
                               TableRegex *regexTable, TableDocumentsFTS *fullText,
                               const QString &toolVersion, const QString &caseId);

    // True for the MIME types that are dumped at all (exact, case-sensitive).
    static bool isDumpedMimeType(const QString &mimeType);
    // One line per match of every expression, in list order then match order.
    static QString regexHits(const RegexList &regexes, const QString &text);

private:
    struct Snapshot;

    explicit ResponseDump(std::shared_ptr<const Snapshot> snapshot);
    static RegexList regexSnapshot(TableRegex *regexTable);
    static void fillFromExchange(Snapshot &snapshot, const RequestResponse &exchange);

    void run();
    void runGuarded();
    bool stopped() const;
    QJsonObject metadata() const;
    void writeDataAndMeta();
    bool readWorkingText(QByteArray &text) const;
    bool gatherTexts(const QByteArray &workingText);
    void runScript();
    void onScriptFinished(int exitCode, const QString &errorString,
                          const QByteArray &standardError);
    void onScriptError(const QString &errorString, const QByteArray &standardError);
    QString readScriptAnswer() const;
    void raiseAlerts(const QJsonArray &alerts) const;
    void queueFullText(const QString &scriptContent) const;
    QString regexFileName() const;

    std::shared_ptr<const Snapshot> m_snapshot;
    QString m_metaText;
    QString m_pageText;
    QString m_regexHtml;
    QString m_regexText;
};
