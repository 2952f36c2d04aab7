#include "scrappercuts.h"
#include "testfiles.h"

#include <QtTest>

// Telegram web client pages: the chat list, and the members of a group's
// open side panel.
class tst_ScrapperTelegram : public QObject
{
    Q_OBJECT

private slots:
    void chatList();
    void chatNamedLater();
    void sidePanelMembers();
    void truncated_data();
    void truncated();
    void noMarkers();
    void hugeList();
};

namespace {

using Rows = QList<QStringList>;
using Probe = ScrapperProbe;

QString fixture(const QString &name)
{
    return QString::fromUtf8(readFile(QStringLiteral(TESTDATA_DIR "/telegram/") + name));
}

Scrapper::data &subscribers(Scrapper &scrapper)
{
    return Probe::list(scrapper, Probe::List::TelegramSubscribers);
}

QStringList row(const QString &peer, const QString &name)
{
    return {QStringLiteral("https://web.telegram.org/a/#") + peer, peer, name};
}

Rows chatRows()
{
    return {row(QStringLiteral("-1001234567890"), QStringLiteral("Group, \"One\"")),
            row(QStringLiteral("123456789"), QStringLiteral("Dana &amp; Co"))};
}

Rows memberRows()
{
    return {row(QStringLiteral("5550001"), QStringLiteral("Erin \"E\" Long")),
            row(QStringLiteral("5550003"), QString())};
}

} // namespace

void tst_ScrapperTelegram::chatList()
{
    Scrapper scrapper;
    Probe::scrapTelegram(scrapper, fixture(QStringLiteral("chats.html")));
    QCOMPARE(subscribers(scrapper).header, QStringLiteral("counter,href,id,name"));
    // Only the last chat list; the entry without a name is not recorded.
    QCOMPARE(subscribers(scrapper).rows, chatRows());
    QVERIFY(!subscribers(scrapper).ids.contains(QStringLiteral("777000")));
}

void tst_ScrapperTelegram::chatNamedLater()
{
    Scrapper scrapper;
    Probe::scrapTelegram(scrapper, fixture(QStringLiteral("chats.html")));
    Probe::scrapTelegram(scrapper, fixture(QStringLiteral("chats-named.html")));
    Probe::scrapTelegram(scrapper, fixture(QStringLiteral("chats.html")));
    QCOMPARE(subscribers(scrapper).rows,
             chatRows() << row(QStringLiteral("777000"), QStringLiteral("Service notifications")));
}

void tst_ScrapperTelegram::sidePanelMembers()
{
    Scrapper scrapper;
    Probe::scrapTelegram(scrapper, fixture(QStringLiteral("members.html")));
    // The panel's members, not the chats beside them; a member without a
    // name text is listed with an empty name, one without the name element not.
    QCOMPARE(subscribers(scrapper).rows, memberRows());
    QVERIFY(!subscribers(scrapper).ids.contains(QStringLiteral("5550002")));
}

void tst_ScrapperTelegram::truncated_data()
{
    QTest::addColumn<QString>("page");
    QTest::newRow("chat list") << QStringLiteral("chats.html");
    QTest::newRow("side panel") << QStringLiteral("members.html");
}

void tst_ScrapperTelegram::truncated()
{
    QFETCH(QString, page);
    // Cut before the side panel, the page is a chat list; cut inside the
    // last list's marker, the list before it is read.
    const Rows whole = chatRows() + memberRows()
        + Rows{row(QStringLiteral("-1009"), QStringLiteral("Archived"))};
    const QString cut = ScrapperCuts::partialRow(fixture(page), &Probe::scrapTelegram,
                                                 Probe::List::TelegramSubscribers, whole);
    QVERIFY2(cut.isEmpty(), qPrintable(cut));
}

void tst_ScrapperTelegram::noMarkers()
{
    Scrapper scrapper;
    Probe::scrapTelegram(scrapper, QStringLiteral("<html><body><p>data-peer-id</p></body></html>"));
    QVERIFY(subscribers(scrapper).rows.isEmpty());
}

void tst_ScrapperTelegram::hugeList()
{
    QString html = QStringLiteral("<ul class=\"chatlist\">");
    for (int i = 0; i < 50000; ++i)
        html += QStringLiteral("<li data-peer-id=\"%1\">Chat %1</li>").arg(i);
    Scrapper scrapper;
    Probe::scrapTelegram(scrapper, html);
    const Rows &rows = subscribers(scrapper).rows;
    QCOMPARE(rows.size(), 50000);
    QCOMPARE(rows.last(), row(QStringLiteral("49999"), QStringLiteral("Chat 49999")));
}

QTEST_GUILESS_MAIN(tst_ScrapperTelegram)
#include "tst_scrappertelegram.moc"
