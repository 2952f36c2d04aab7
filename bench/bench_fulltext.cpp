// A workspace's full-text index. First 2,000 captured HTML pages of 5 to
// 200 KB added through the full-text table's add() on its thread, beside the
// same rows inserted into "FTI" of a second workspace alone (one transaction a
// page, as add() makes), in alternating groups of 100 so that both see the
// same machine. Then 8,000 more pages (inserted and logged in groups of 100,
// each group indexed by one index update) and words searched over the 10,000
// through FTS$SEARCH beside a CONTAINING scan of "FTI".
// Usage: bench_fulltext [folder] (default: the system's temporary folder)

#include "benchtools.h"

#include "firebird/firebirdruntime.h"
#include "foundation/filesystemutil.h"
#include "foundation/systemvars.h"
#include "workspace/tabledocumentsfts.h"
#include "workspace/workspacedatabase.h"

#include "firebirdworkspace.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

namespace {

constexpr int addedPages = 2000;
constexpr int indexedPages = 10000;
constexpr int group = 100;

// Words of a made-up language with a few very common ones, as text has; the
// searched words are planted in known pages.
class PageMaker
{
public:
    PageMaker()
        : m_generator(20270102)
    {
        for (int i = 0; i < 50000; ++i)
            m_words << word(3 + int(m_generator.bounded(8)));
    }

    QString page(int number)
    {
        // Sizes spread evenly on a logarithmic scale from 5 to 200 KB.
        const double exponent = m_generator.generateDouble();
        const int bytes = int(5000 * std::pow(40.0, exponent));
        QString html =
            QStringLiteral("<html><head><title>Page %1</title></head><body>").arg(number);
        if (number % 500 == 7)
            html += QStringLiteral("<p>quaternion</p>");
        while (html.size() < bytes) {
            html += QStringLiteral("<p>");
            for (int i = 0; i < 12; ++i) {
                // Word ranks spread evenly on a logarithmic scale: the n-th word is
                // about 1/n as frequent as the first, as in natural text.
                const double rank = std::pow(double(m_words.size()), m_generator.generateDouble());
                html += m_words.at(int(rank) - 1) + QLatin1Char(' ');
            }
            html += QStringLiteral("</p>");
        }
        return html + QStringLiteral("</body></html>");
    }

    const QString &commonWord() const { return m_words.first(); }

private:
    QString word(int length)
    {
        QString text;
        for (int i = 0; i < length; ++i)
            text += QChar(u'a' + int(m_generator.bounded(26)));
        return text;
    }

    QRandomGenerator m_generator;
    QStringList m_words;
};

QString uidOf(int number)
{
    return QStringLiteral("{bench-%1}").arg(number, 8, 10, QLatin1Char('0'));
}

bool insertPlain(QSqlDatabase &db, const QString &uid, const QString &html, bool logged)
{
    QSqlQuery insert(db);
    insert.prepare(QStringLiteral("INSERT INTO \"FTI\" (ID, \"Content\", \"Type\", \"UID\") "
                                  "VALUES(NEXT VALUE FOR FTI_seq, ?, 0, ?) RETURNING ID"));
    insert.addBindValue(html);
    insert.addBindValue(uid);
    if (!insert.exec() || !insert.next())
        return false;
    if (!logged)
        return true;
    QSqlQuery log(db);
    return log.exec(QStringLiteral("EXECUTE PROCEDURE FTS$LOG_BY_ID('FTI', %1, 'I')")
                        .arg(insert.value(0).toLongLong()));
}

bool runInTransaction(QSqlDatabase &db, const std::function<bool()> &work)
{
    if (!db.transaction())
        return false;
    if (work() && db.commit())
        return true;
    out() << "failed: " << db.lastError().text() << Qt::endl;
    db.rollback();
    return false;
}

bool updateIndexes(QSqlDatabase &db)
{
    return runInTransaction(db, [&db] {
        return QSqlQuery(db).exec(QStringLiteral("EXECUTE PROCEDURE FTS$UPDATE_INDEXES"));
    });
}

qint64 countRows(QSqlDatabase &db, const QString &select)
{
    QSqlQuery query(db);
    if (!query.exec(select)) {
        out() << "failed: " << query.lastError().text() << Qt::endl;
        return -1;
    }
    qint64 rows = 0;
    while (query.next())
        ++rows;
    return rows;
}

// The median of five runs of the statement, in milliseconds; rows the count of the last.
double medianMs(QSqlDatabase &db, const QString &select, qint64 &rows)
{
    std::vector<double> times;
    for (int run = 0; run < 5; ++run) {
        QElapsedTimer clock;
        clock.start();
        rows = countRows(db, select);
        times.push_back(clock.nsecsElapsed() / 1e6);
    }
    std::sort(times.begin(), times.end());
    return times[2];
}

struct AddFigures
{
    qint64 addNs = 0;
    qint64 plainNs = 0;
};

bool addPages(PageMaker &pages, WorkspaceDatabase &indexed, WorkspaceDatabase &plain,
              AddFigures &figures)
{
    for (int first = 0; first < addedPages; first += group) {
        QStringList texts;
        for (int i = first; i < first + group; ++i)
            texts << pages.page(i);
        QElapsedTimer clock;
        clock.start();
        for (int i = 0; i < group; ++i)
            indexed.documents()->add(uidOf(first + i), QString(), QString(), 0, texts.at(i),
                                     QString(), QString(), QString(), QString(), QString());
        figures.addNs += clock.nsecsElapsed();
        clock.restart();
        for (int i = 0; i < group; ++i) {
            if (!runInTransaction(*plain.db(), [&] {
                    return insertPlain(*plain.db(), uidOf(first + i), texts.at(i), false);
                }))
                return false;
        }
        figures.plainNs += clock.nsecsElapsed();
    }
    return true;
}

bool indexMorePages(PageMaker &pages, QSqlDatabase &db)
{
    for (int first = addedPages; first < indexedPages; first += group) {
        const bool ok = runInTransaction(db, [&] {
            for (int i = first; i < first + group; ++i) {
                if (!insertPlain(db, uidOf(i), pages.page(i), true))
                    return false;
            }
            return true;
        });
        if (!ok || !updateIndexes(db))
            return false;
    }
    return true;
}

void compareSearch(QSqlDatabase &db, const QString &word)
{
    qint64 indexRows = 0;
    qint64 scanRows = 0;
    const double index = medianMs(
        db,
        QStringLiteral("SELECT FTS$SCORE, FTI.* FROM FTS$SEARCH('IDX_FTI_Content', '%1', 100) "
                       "JOIN \"FTI\" FTI ON FTI.\"ID\" = FTS$ID ORDER BY FTS$SCORE DESC")
            .arg(word),
        indexRows);
    const double scan = medianMs(
        db,
        QStringLiteral("SELECT \"ID\" FROM \"FTI\" WHERE \"Content\" CONTAINING '%1'").arg(word),
        scanRows);
    out() << "  " << word << ": FTS$SEARCH " << index << " ms (" << indexRows << " rows), "
          << "CONTAINING " << scan << " ms (" << scanRows << " rows): " << index / scan << "x"
          << Qt::endl;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QString base = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::tempPath();
    if (!hasRoom(base, 4096))
        return 1;
    QTemporaryDir appData(base + QStringLiteral("/bench_fulltext-XXXXXX"));
    FileSystemUtil::AppDataDir = appData.path();
    SystemVars::GetInstance()->domainName = QStringLiteral("bench");
    QString error;
    if (!FirebirdRuntime::prepare(appData.path() + QStringLiteral("/bench/Firebird"), &error)) {
        out() << "runtime: " << error << Qt::endl;
        return 1;
    }
    FirebirdWorkspace indexed;
    FirebirdWorkspace plain;
    if (!indexed.open() || !plain.open()) {
        out() << "the workspaces did not open" << Qt::endl;
        return 1;
    }
    PageMaker pages;
    AddFigures figures;
    if (!addPages(pages, *indexed.database(), *plain.database(), figures))
        return 1;
    const double addMs = figures.addNs / 1e6 / addedPages;
    const double plainMs = figures.plainNs / 1e6 / addedPages;
    out() << addedPages << " pages of 5-200 KB: add() " << addMs << " ms a page, plain INSERT "
          << plainMs << " ms a page: " << addMs / plainMs << "x" << Qt::endl;
    plain.close();
    if (!indexMorePages(pages, *indexed.database()->db()))
        return 1;
    out() << "search over " << indexedPages << " pages:" << Qt::endl;
    compareSearch(*indexed.database()->db(), QStringLiteral("quaternion"));
    compareSearch(*indexed.database()->db(), pages.commonWord());
    return 0;
}
