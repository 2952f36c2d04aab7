#include "video/diagnosticsredaction.h"

#include <QtTest>

class TestDiagnosticsRedaction : public QObject
{
    Q_OBJECT

private slots:
    void urlForLog_data();
    void urlForLog();
    void diagnostics_data();
    void diagnostics();
    void longDiagnosticsKeepTheirEnd();
};

void TestDiagnosticsRedaction::urlForLog_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("expected");

    QTest::newRow("user information, fragment and foreign items go")
        << "https://user:secret@www.example.com:8443/watch/page?token=abc&v=dQw4w9WgXcQ&sid=9#t=10"
        << "https://www.example.com:8443/watch/page?v=dQw4w9WgXcQ";
    QTest::newRow("v before video_id, both kept")
        << "https://example.com/p?video_id=A_b-9&v=xyz"
        << "https://example.com/p?v=xyz&video_id=A_b-9";
    QTest::newRow("v with a dot is dropped, no ? left")
        << "http://example.com/watch?v=ab.cd&x=1" << "http://example.com/watch";
    QTest::newRow("v longer than 128 characters is dropped")
        << "https://example.com/watch?v=" + QString(129, QLatin1Char('a'))
        << "https://example.com/watch";
    QTest::newRow("v of 128 characters stays")
        << "https://example.com/watch?v=" + QString(128, QLatin1Char('a'))
        << "https://example.com/watch?v=" + QString(128, QLatin1Char('a'));
    QTest::newRow("encoded value is judged decoded")
        << "https://example.com/watch?v=a%20b" << "https://example.com/watch";
    QTest::newRow("empty v is dropped") << "https://example.com/watch?v=" << "https://example.com/watch";
    QTest::newRow("local file") << "file:///home/user/video.mp4" << "[invalid or local URL]";
    QTest::newRow("no address") << "not an address at all" << "[invalid or local URL]";
    QTest::newRow("empty") << "" << "[invalid or local URL]";
}

void TestDiagnosticsRedaction::urlForLog()
{
    QFETCH(QString, url);
    QFETCH(QString, expected);
    QCOMPARE(redactUrlForLog(url), expected);
}

void TestDiagnosticsRedaction::diagnostics_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");

    const QString hidden = QStringLiteral("[authentication details redacted]");
    QTest::newRow("cookie header") << "Cookie: c_user=1; xs=2" << hidden;
    QTest::newRow("set-cookie in any case") << "  SET-COOKIE: a=b" << hidden;
    QTest::newRow("authorization with =") << "Authorization=Bearer x" << hidden;
    QTest::newRow("authorization with :") << "authorization: Basic eA==" << hidden;
    QTest::newRow("quoted json key") << "{\"access_token\": \"v\"}" << hidden;
    QTest::newRow("--password option") << "yt-dlp --password hunter2" << hidden;
    QTest::newRow("--username option") << "args: --username=me" << hidden;
    QTest::newRow("--add-header option") << "--add-header Cookie:x" << hidden;
    QTest::newRow("netscape cookie line")
        << ".example.com\tTRUE\t/\tFALSE\t0\tsid\tvalue" << hidden;
    QTest::newRow("xs after a blank") << "value xs=abc" << hidden;
    QTest::newRow("xs after a semicolon") << "a=1;xs=abc" << hidden;
    QTest::newRow("word beginning with xs stays") << "xsfoo=abc seen" << "xsfoo=abc seen";
    QTest::newRow("key inside a word stays") << "mytoken=abc" << "mytoken=abc";
    QTest::newRow("--passwordless is no option") << "--passwords x" << "--passwords x";
    QTest::newRow("address in an error line")
        << "ERROR: Unable to download https://cdn.example.com/v.mp4?sig=1 (HTTP 403)"
        << "ERROR: Unable to download [URL redacted] (HTTP 403)";
    QTest::newRow("http address ends at a quote")
        << "fetch 'HTTP://a.example/x?y' failed" << "fetch '[URL redacted]' failed";
    QTest::newRow("colours vanish") << "\x1b[0;31mERROR:\x1b[0m bad\x1b[2K" << "ERROR: bad";
    QTest::newRow("tabs and carriage returns become blanks")
        << "a\tb\rc" << "a b c";
    QTest::newRow("only the sensitive line goes, empty lines stay")
        << "first\n\nCookie: a=b\nlast" << "first\n\n" + hidden + "\nlast";
    QTest::newRow("trimmed at both ends") << "\n  text  \n\n" << "text";
}

void TestDiagnosticsRedaction::diagnostics()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(redactDiagnostics(text), expected);
}

void TestDiagnosticsRedaction::longDiagnosticsKeepTheirEnd()
{
    QString text;
    for (int i = 0; i < 1000; ++i)
        text += QStringLiteral("line %1.").arg(i, 4, 10, QLatin1Char('0'));
    QCOMPARE(text.size(), 10000);
    const QString redacted = redactDiagnostics(text);
    QCOMPARE(redacted, QStringLiteral("[diagnostics truncated]\n") + text.right(8192));

    const QString limit(8192, QLatin1Char('x'));
    QCOMPARE(redactDiagnostics(limit), limit);
}

QTEST_APPLESS_MAIN(TestDiagnosticsRedaction)
#include "tst_diagnosticsredaction.moc"
