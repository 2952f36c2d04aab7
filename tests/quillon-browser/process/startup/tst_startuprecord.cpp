/*
 * Fills some fields of a startup record, logs it and takes the captured line apart again, checking
 * its form as text first and its members as parsed JSON afterwards.
 */
#include "process/startup/startuplog.h"
#include "process/startup/startuprecord.h"

#include "logcapture.h"

#include <QJsonDocument>
#include <QTest>

class TestStartupRecord : public QObject
{
    Q_OBJECT

private slots:
    void oneCompactLineWithItsMembers();
};

void TestStartupRecord::oneCompactLineWithItsMembers()
{
    StartupRecord record;
    record.pid = 4711;
    record.elapsedMs = 812;
    record.acquisition = QStringLiteral("A-20260101-120000000UTC");
    record.proxyType = 1;
    record.netLogRecording = true;
    LogCapture log;
    record.log();
    const QStringList lines = log.messagesContaining(QStringLiteral("browser_startup"));
    QCOMPARE(lines.size(), 1);
    const QString line = lines.constFirst();
    QVERIFY(!line.contains(QLatin1Char('\n')));
    // Cuts off whatever the log puts before the object.
    const QString json = line.mid(line.indexOf(QLatin1Char('{')));
    // An opening brace with a space would mean spaced-out JSON, and a backslash before a quote
    // would mean the JSON was logged as a quoted string, as qDebug does with a QString unless told
    // not to.
    QVERIFY2(!json.startsWith(QLatin1String("{ ")) && !json.contains(QLatin1String("\\\"")),
             qPrintable(json));
    const QJsonObject object = QJsonDocument::fromJson(json.toUtf8()).object();
    // QJsonObject returns its keys sorted, so a new member belongs at its alphabetical place in
    // this list.
    QCOMPARE(object.keys(),
             (QStringList{"acquisition", "dns_mode", "dns_template_count", "elapsed_ms", "event",
                          "har_recording_enabled", "interceptor_configured",
                          "netlog_recording_enabled", "network_recording_enabled", "pid",
                          "proxy_type", "review", "stage", "video_recording_enabled"}));
    QVERIFY(json.startsWith(QLatin1String("{\"acquisition\":")));
    // Not set above: the record supplies the stage by itself.
    QCOMPARE(object.value(QLatin1String("stage")).toString(), QStringLiteral("environment-ready"));
    QCOMPARE(object.value(QLatin1String("pid")).toInt(), 4711);
    QCOMPARE(object.value(QLatin1String("proxy_type")).toInt(), 1);
    QCOMPARE(object.value(QLatin1String("netlog_recording_enabled")).toBool(), true);
    // A flag left alone is still written, as false.
    QCOMPARE(object.value(QLatin1String("interceptor_configured")).toBool(), false);
}

QTEST_GUILESS_MAIN(TestStartupRecord)
#include "tst_startuprecord.moc"
