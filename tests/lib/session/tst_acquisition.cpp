/*
 * Pins down how Acquisition behaves: its defaults, published properties and signals, setters,
 * derived texts, copying, password handling and database opening. Most tests build a fresh
 * Acquisition, drive its setters directly or by property name, and compare the values together
 * with the signals that fired. A SignalRecorder or QSignalSpy counts only what is emitted after it
 * is attached, so the point where a test creates it separates set-up from the calls being
 * measured. LogCapture diverts Qt's messages into one static list for the test that looks for a
 * leaked password.
 */
#include "database/acquisitiondatabase.h"
#include "database/evidence.h"
#include "foundation/password.h"
#include "foundation/timestamp.h"
#include "session/acquisition.h"
#include "session/fileinfo.h"

#include <QFileInfo>
#include <QMetaMethod>
#include <QMetaProperty>
#include <QMutex>
#include <QSignalSpy>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>
#include <QWeakPointer>

#include <memory>
#include <vector>

namespace {

// One spy per signal of the acquisition, to see exactly which signals a call fired.
class SignalRecorder
{
public:
    explicit SignalRecorder(QObject *object)
    {
        const QMetaObject *meta = object->metaObject();
        // Starting at methodOffset() leaves out what QObject itself declares, such as destroyed
        // and objectNameChanged, so only the object's own class is watched.
        for (int i = meta->methodOffset(); i < meta->methodCount(); ++i) {
            const QMetaMethod method = meta->method(i);
            if (method.methodType() == QMetaMethod::Signal)
                m_spies.push_back(std::make_unique<QSignalSpy>(object, method));
        }
    }

    // "name" once per emission, in signal declaration order.
    QStringList fired() const
    {
        // The result is grouped by signal, not by time: if endedAtChanged fired before
        // startedAtChanged, startedAtChanged would still come first. A comparison therefore proves
        // which signals fired and how often, but not their sequence. Each stored signature, such
        // as a name followed by its argument types, is cut at the opening bracket.
        QStringList names;
        for (const auto &spy : m_spies) {
            for (int i = 0; i < spy->count(); ++i)
                names << QString::fromLatin1(spy->signal()).section(QLatin1Char('('), 0, 0);
        }
        return names;
    }

    // Forgets past emissions but keeps the spies connected, so one recorder can serve several
    // phases of a test.
    void clear()
    {
        for (const auto &spy : m_spies)
            spy->clear();
    }

private:
    // A QSignalSpy can be neither copied nor moved, so the vector holds pointers and can still
    // grow.
    std::vector<std::unique_ptr<QSignalSpy>> m_spies;
};

// Collects every log line, so that a test can prove a secret never reached the log.
class LogCapture
{
public:
    LogCapture()
    {
        // The list is static and outlives each capture, so lines left by an earlier one are
        // dropped before the handler is installed.
        lines().clear();
        m_previous = qInstallMessageHandler(&LogCapture::handle);
    }
    // Puts the previous handler back at the end of the scope, also when a failed check returns
    // from the test early.
    ~LogCapture() { qInstallMessageHandler(m_previous); }

    static QStringList &lines()
    {
        // Qt takes a plain function as message handler, with no object passed along, so the
        // captured lines have to live in static storage that handle() can reach.
        static QStringList captured;
        return captured;
    }

private:
    static void handle(QtMsgType, const QMessageLogContext &, const QString &message)
    {
        // Qt calls the handler on whichever thread logs, so appends to the shared list are
        // serialised.
        static QMutex mutex;
        QMutexLocker locker(&mutex);
        lines() << message;
    }

    QtMessageHandler m_previous = nullptr;
};

QDateTime epochUtc()
{
    // The zone is given explicitly because fromMSecsSinceEpoch() would otherwise yield local time,
    // and timeTexts() also checks the time spec.
    return QDateTime::fromMSecsSinceEpoch(0, Qt::UTC);
}

} // namespace

// Qt Test runs each private slot as a test, except that a slot ending in _data only fills the
// table for its namesake, which then runs once per row. The tests share no members, so each one
// can run alone.
class TestAcquisition : public QObject
{
    Q_OBJECT

private slots:
    void defaults();
    void publishedInterface();
    void valueSetters_data();
    void valueSetters();
    void textsCompareExactly();
    void alwaysNotifyingSetters();
    void times();
    void timeTexts_data();
    void timeTexts();
    void cookieConsentAction_data();
    void cookieConsentAction();
    void secureDownload();
    void dynamicPropertiesByName();
    void listSetters();
    void appending();
    void duration_data();
    void duration();
    void typeAsString_data();
    void typeAsString();
    void copyKeepsOptionsOnly();
    void mailPasswordIsScrambledAndNeverLogged();
    void openDb();
};

void TestAcquisition::defaults()
{
    // Read before construction, so that the start time can be checked as lying between two clock
    // readings; its exact value cannot be known.
    const QDateTime before = QDateTime::currentDateTimeUtc();
    Acquisition acquisition;
    QCOMPARE(acquisition.investigator(), QStringLiteral("<<Unknown>>"));
    QCOMPARE(acquisition.contentLanguage(), QStringLiteral("en-US"));
    QVERIFY(acquisition.uid().startsWith(Acquisition::Prefix));
    QVERIFY(acquisition.uid().endsWith(QLatin1String("UTC")));
    // The uid has to parse back into a time, so the text between prefix and suffix cannot be
    // arbitrary.
    QVERIFY(TimeStamp::FromFileName(Acquisition::Prefix, acquisition.uid()).isValid());
    QVERIFY(acquisition.startedAt() >= before);
    QVERIFY(acquisition.startedAt() <= QDateTime::currentDateTimeUtc());
    QVERIFY(!acquisition.endedAt().isValid());
    QVERIFY(acquisition.doVideoRecording() && acquisition.doNetworkTraffic());
    QVERIFY(acquisition.doRR() && acquisition.doRealtimeEvidenceTimestamp());
    for (const bool flag :
         {acquisition.doWhois(), acquisition.doAutomaticScreenshots(),
          acquisition.doApplicationNetworkHar(), acquisition.doChromiumNetLog(),
          acquisition.doExtractObjects(), acquisition.doOnlineReports(),
          acquisition.doCertificates(), acquisition.sendReportViaMail(), acquisition.doSysInfo(),
          acquisition.doAutomaticTests(), acquisition.isTorEnabled(),
          acquisition.doDeepCookiesCollection(), acquisition.corrupted(),
          acquisition.i2pEnabled(), acquisition.secureDownload()})
        QVERIFY(!flag);
    // Secure download is off and yet counts as recorded: a known "off" is kept apart from a choice
    // that was never recorded.
    QVERIFY(acquisition.secureDownloadRecorded());
    QCOMPARE(acquisition.cookieConsentAction(), 0);
    QCOMPARE(acquisition.type(), 0);
    QCOMPARE(acquisition.mailPort(), 0);
    QCOMPARE(acquisition.dnsOverHttps(), 0);
    QVERIFY(acquisition.ip().isEmpty() && acquisition.mailServer().isEmpty());
    QVERIFY(acquisition.archive() == nullptr && acquisition.summary() == nullptr);
    QVERIFY(acquisition.database.isNull());
    QVERIFY(acquisition.metaValues.isEmpty());
    QVERIFY(acquisition.evidences().isEmpty() && acquisition.allEvidences().isEmpty());
    // The password object exists from construction on and is a QObject child of the acquisition,
    // which therefore deletes it.
    QVERIFY(acquisition.mailPassword());
    QCOMPARE(acquisition.mailPassword()->parent(), &acquisition);
    QVERIFY(acquisition.mailPassword()->plainPassword().isEmpty());
    QCOMPARE(Acquisition::Prefix, QStringLiteral("A-"));
}

void TestAcquisition::publishedInterface()
{
    const QMetaObject &meta = Acquisition::staticMetaObject;
    // Names and order are both compared exactly, so adding, renaming or moving a property in
    // Acquisition means changing this list too.
    const QStringList properties = {
        "archive", "summary", "investigator", "uid", "ip", "comment", "userAgent", "name",
        "startedAtString", "endedAtString", "version", "corrupted", "doWhois", "type",
        "doVideoRecording", "doAutomaticScreenshots", "doNetworkTraffic",
        "doApplicationNetworkHar", "doChromiumNetLog", "doRealtimeEvidenceTimestamp",
        "doOnlineReports", "doAutomaticTests", "doExtractObjects", "isTorEnabled", "i2pEnabled",
        "i2pOutproxy", "doSysInfo", "doCertificates", "doRR", "doDeepCookiesCollection",
        "cookieConsentAction", "secureDownload", "secureDownloadRecorded",
        "secureDownloadPassword", "sendReportViaMail", "evidences", "downloads", "screenshots",
        "mails", "startedAtMsec", "endedAtMsec", "mailPassword", "mailServer", "mailUser",
        "mailType", "mailPort", "device", "contentLanguage", "dnsOverHttpsServers",
        "dnsOverHttps", "dnsOverHttpsNotApplied"};
    // Read from the acquisition's records, never set by a form.
    const QStringList readOnly = {"secureDownloadRecorded", "dnsOverHttpsNotApplied"};
    QStringList names;
    // propertyOffset() skips objectName, which comes from QObject.
    for (int i = meta.propertyOffset(); i < meta.propertyCount(); ++i) {
        const QMetaProperty property = meta.property(i);
        names << QString::fromLatin1(property.name());
        // The names ending in Msec and mailPassword must be constant, which here also means no
        // notify signal and no setter. The others must notify, and they must be writable unless
        // listed in readOnly. For example, uid is expected as not constant, notifying and
        // writable, and secureDownloadRecorded as not constant, notifying and not writable.
        const bool constant = names.last().endsWith(QLatin1String("Msec"))
                              || names.last() == QLatin1String("mailPassword");
        QCOMPARE(property.isConstant(), constant);
        QCOMPARE(property.hasNotifySignal(), !constant);
        QCOMPARE(property.isWritable(), !constant && !readOnly.contains(names.last()));
    }
    QCOMPARE(names, properties);
    // Some properties borrow the signal of a related value. One secureDownloadChanged, for
    // instance, refreshes bindings to both secureDownload and secureDownloadRecorded, so a change
    // to either must emit it.
    QCOMPARE(meta.property(meta.indexOfProperty("startedAtString")).notifySignal().name(),
             QByteArray("startedAtChanged"));
    QCOMPARE(meta.property(meta.indexOfProperty("secureDownloadRecorded")).notifySignal().name(),
             QByteArray("secureDownloadChanged"));
    QCOMPARE(meta.property(meta.indexOfProperty("dnsOverHttpsNotApplied")).notifySignal().name(),
             QByteArray("dnsOverHttpsChanged"));

    // This is the declaration order, which is also the order in which SignalRecorder::fired()
    // reports. Moving a signal in Acquisition can therefore break the expected lists of other
    // tests as well as this one.
    const QStringList signalList = {
        "contentLanguageChanged", "dnsOverHttpsServersChanged", "dnsOverHttpsChanged",
        "deviceChanged", "mailPortChanged", "doWhoisChanged", "mailTypeChanged",
        "mailServerChanged", "mailUserChanged", "corruptedChanged", "investigatorChanged",
        "uidChanged", "agentChanged", "ipChanged", "isTorEnabledChanged", "i2pEnabledChanged",
        "i2pOutproxyChanged", "doSysInfoChanged", "doCertificatesChanged", "doRRChanged",
        "doDeepCookiesCollectionChanged", "cookieConsentActionChanged", "secureDownloadChanged",
        "secureDownloadPasswordChanged", "sendReportViaMailChanged", "commentChanged",
        "nameChanged", "doVideoRecordingChanged", "doAutomaticScreenshotsChanged",
        "doNetworkTrafficChanged", "doApplicationNetworkHarChanged", "doChromiumNetLogChanged",
        "doRealtimeEvidenceTimestampChanged", "doExtractObjectsChanged", "startedAtChanged",
        "endedAtChanged", "evidencesChanged", "downloadsChanged", "screenshotsChanged",
        "mailsChanged", "archiveChanged", "summaryChanged", "userAgentChanged",
        "doOnlineReportsChanged", "doAutomaticTestsChanged", "versionChanged", "typeChanged"};
    QStringList signalNames;
    for (int i = meta.methodOffset(); i < meta.methodCount(); ++i) {
        if (meta.method(i).methodType() == QMetaMethod::Signal)
            signalNames << QString::fromLatin1(meta.method(i).name());
    }
    QCOMPARE(signalNames, signalList);
}

void TestAcquisition::valueSetters_data()
{
    QTest::addColumn<QByteArray>("property");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("notify");
    // The property name doubles as the row name. Each value must differ from the default of a new
    // acquisition, or the first write would fire nothing and the row would fail; that is why
    // doVideoRecording, doNetworkTraffic, doRealtimeEvidenceTimestamp and doRR are set to false
    // while the other flags are set to true.
    const auto row = [](const char *property, const QVariant &value, const char *notify) {
        QTest::newRow(property) << QByteArray(property) << value << QString::fromLatin1(notify);
    };
    row("investigator", QStringLiteral("Jane Roe"), "investigatorChanged");
    row("uid", QStringLiteral("A-20240102-030405006UTC"), "uidChanged");
    row("ip", QStringLiteral("10.0.0.1:IT"), "ipChanged");
    row("comment", QStringLiteral("a comment"), "commentChanged");
    // The class also declares agentChanged; since the fired list is compared exactly, that signal
    // must stay silent here.
    row("userAgent", QStringLiteral("Agent/1.0"), "userAgentChanged");
    row("name", QStringLiteral("Capture"), "nameChanged");
    row("version", QStringLiteral("D6.4"), "versionChanged");
    row("corrupted", true, "corruptedChanged");
    row("doWhois", true, "doWhoisChanged");
    row("type", 2, "typeChanged");
    row("doVideoRecording", false, "doVideoRecordingChanged");
    row("doAutomaticScreenshots", true, "doAutomaticScreenshotsChanged");
    row("doNetworkTraffic", false, "doNetworkTrafficChanged");
    row("doApplicationNetworkHar", true, "doApplicationNetworkHarChanged");
    row("doChromiumNetLog", true, "doChromiumNetLogChanged");
    row("doRealtimeEvidenceTimestamp", false, "doRealtimeEvidenceTimestampChanged");
    row("doOnlineReports", true, "doOnlineReportsChanged");
    row("doAutomaticTests", true, "doAutomaticTestsChanged");
    row("doExtractObjects", true, "doExtractObjectsChanged");
    row("isTorEnabled", true, "isTorEnabledChanged");
    row("i2pEnabled", true, "i2pEnabledChanged");
    row("i2pOutproxy", QStringLiteral("outproxy.i2p"), "i2pOutproxyChanged");
    row("doSysInfo", true, "doSysInfoChanged");
    row("doCertificates", true, "doCertificatesChanged");
    row("doRR", false, "doRRChanged");
    row("doDeepCookiesCollection", true, "doDeepCookiesCollectionChanged");
    // The value has to lie within the accepted range of 0 to 2, because anything else would be
    // stored as 0 and not read back as written.
    row("cookieConsentAction", 2, "cookieConsentActionChanged");
    row("secureDownload", true, "secureDownloadChanged");
    row("secureDownloadPassword", QStringLiteral("zip secret"), "secureDownloadPasswordChanged");
    row("sendReportViaMail", true, "sendReportViaMailChanged");
    row("mailServer", QStringLiteral("imap.example.test"), "mailServerChanged");
    row("mailUser", QStringLiteral("user@example.test"), "mailUserChanged");
    row("mailType", QStringLiteral("IMAP"), "mailTypeChanged");
    row("mailPort", 993, "mailPortChanged");
    row("device", QStringLiteral("emulator-5554"), "deviceChanged");
    row("contentLanguage", QStringLiteral("it-IT"), "contentLanguageChanged");
    row("dnsOverHttpsServers", QStringLiteral("https://127.0.0.1/dns-query"),
        "dnsOverHttpsServersChanged");
    row("dnsOverHttps", 2, "dnsOverHttpsChanged");
}

void TestAcquisition::valueSetters()
{
    QFETCH(QByteArray, property);
    QFETCH(QVariant, value);
    QFETCH(QString, notify);
    Acquisition acquisition;
    SignalRecorder recorder(&acquisition);

    // setProperty() returns true only for a declared property that took the value. A misspelt name
    // would create a dynamic property and return false, so this also proves that the row names a
    // real one.
    QVERIFY(acquisition.setProperty(property, value));
    QCOMPARE(acquisition.property(property), value);
    QCOMPARE(recorder.fired(), QStringList(notify));
    // Writing the same value again succeeds but must not notify. The recorder is not cleared in
    // between, so the list still holds the single emission of the first write.
    QVERIFY(acquisition.setProperty(property, value));
    QCOMPARE(recorder.fired(), QStringList(notify));
}

void TestAcquisition::textsCompareExactly()
{
    Acquisition acquisition;
    SignalRecorder recorder(&acquisition);
    // A null comment equals the empty one.
    acquisition.setComment(QLatin1String(""));
    acquisition.setMailServer(QString());
    // Both texts start out empty, so neither call changes anything and no signal may fire.
    QVERIFY(recorder.fired().isEmpty());
    // Names that differ only in case are different values, so both calls notify.
    acquisition.setName(QStringLiteral("Case"));
    acquisition.setName(QStringLiteral("case"));
    QCOMPARE(recorder.fired(), QStringList({"nameChanged", "nameChanged"}));
}

void TestAcquisition::alwaysNotifyingSetters()
{
    Acquisition acquisition;
    SignalRecorder recorder(&acquisition);
    // Parented to the acquisition, so it is deleted together with it.
    auto *archive = new FileInfo(&acquisition);
    acquisition.setArchive(archive);
    acquisition.setArchive(archive);
    // The summary is already null, yet setting null again notifies: these two setters do not
    // compare with the old value. Three calls therefore give three emissions, unlike the setters
    // in valueSetters().
    acquisition.setSummary(nullptr);
    QCOMPARE(recorder.fired(),
             QStringList({"archiveChanged", "archiveChanged", "summaryChanged"}));
    QCOMPARE(acquisition.archive(), archive);
    QCOMPARE(acquisition.property("archive").value<FileInfo *>(), archive);
}

void TestAcquisition::times()
{
    Acquisition acquisition;
    SignalRecorder recorder(&acquisition);
    const QDateTime start = QDateTime::fromMSecsSinceEpoch(1704164645006, Qt::UTC);
    acquisition.setStartedAt(start);
    // The same instant in another zone is equal.
    acquisition.setStartedAt(start.toOffsetFromUtc(3600));
    // The second call passes an equal time and stays silent, so the four calls on start and end
    // leave one signal each.
    acquisition.setEndedAt(start.addSecs(60));
    acquisition.setEndedAt(start.addSecs(60));
    QCOMPARE(recorder.fired(), QStringList({"startedAtChanged", "endedAtChanged"}));
    // The milliseconds are handed out as text, not as a number. The end is the start plus 60 s:
    // 1704164645006 + 60000 = 1704164705006.
    QCOMPARE(acquisition.startedAtMsec(), QStringLiteral("1704164645006"));
    QCOMPARE(acquisition.property("endedAtMsec").toString(), QStringLiteral("1704164705006"));
    QCOMPARE(acquisition.startedAtString(), TimeStamp::ForGrid(start));
    QCOMPARE(acquisition.property("endedAtString").toString(),
             TimeStamp::ForGrid(start.addSecs(60)));
    // An invalid end gives Qt's own value.
    Acquisition open;
    QCOMPARE(open.endedAtMsec(), QString::number(QDateTime().toMSecsSinceEpoch()));
}

void TestAcquisition::timeTexts_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QDateTime>("expected");
    QTest::newRow("epoch") << QStringLiteral("0") << epochUtc();
    QTest::newRow("millis") << QStringLiteral("1704164645006")
                            << QDateTime::fromMSecsSinceEpoch(1704164645006, Qt::UTC);
    // Text that is not a number falls back to the epoch instead of giving an invalid time, and so
    // does empty text.
    QTest::newRow("unreadable") << QStringLiteral("yesterday") << epochUtc();
    QTest::newRow("empty") << QString() << epochUtc();
}

void TestAcquisition::timeTexts()
{
    QFETCH(QString, text);
    QFETCH(QDateTime, expected);
    Acquisition acquisition;
    // Both times are set to the expected value before the recorder is attached. The text setters
    // then change nothing, so a signal seen below can only come from their notifying regardless.
    acquisition.setStartedAt(expected);
    acquisition.setEndedAt(expected);
    SignalRecorder recorder(&acquisition);
    // These notify even when the time does not change.
    QVERIFY(acquisition.setProperty("startedAtString", text));
    acquisition.setEndedAtString(text);
    QCOMPARE(recorder.fired(), QStringList({"startedAtChanged", "endedAtChanged"}));
    QCOMPARE(acquisition.startedAt(), expected);
    // Comparing two QDateTime values looks at the instant alone and would accept a local time, so
    // the UTC spec is checked separately.
    QCOMPARE(acquisition.startedAt().timeSpec(), Qt::UTC);
    QCOMPARE(acquisition.endedAt(), expected);
}

void TestAcquisition::cookieConsentAction_data()
{
    QTest::addColumn<int>("initial");
    QTest::addColumn<int>("action");
    QTest::addColumn<int>("stored");
    QTest::addColumn<bool>("notifies");
    // Only 0, 1 and 2 are kept, and other numbers become 0 before the comparison with the stored
    // value. So 5 on a stored 0 stays 0 and is silent, whereas 7 on a stored 2 turns it into 0 and
    // notifies.
    QTest::newRow("above range on 0") << 0 << 5 << 0 << false;
    QTest::newRow("negative on 0") << 0 << -1 << 0 << false;
    QTest::newRow("three on 0") << 0 << 3 << 0 << false;
    QTest::newRow("one") << 0 << 1 << 1 << true;
    QTest::newRow("two") << 0 << 2 << 2 << true;
    QTest::newRow("above range on 2") << 2 << 7 << 0 << true;
    QTest::newRow("same") << 1 << 1 << 1 << false;
}

void TestAcquisition::cookieConsentAction()
{
    QFETCH(int, initial);
    QFETCH(int, action);
    QFETCH(int, stored);
    QFETCH(bool, notifies);
    Acquisition acquisition;
    // Set before the spy is attached, so that reaching the initial value is not counted.
    acquisition.setCookieConsentAction(initial);
    QSignalSpy spy(&acquisition, &Acquisition::cookieConsentActionChanged);
    acquisition.setCookieConsentAction(action);
    QCOMPARE(acquisition.cookieConsentAction(), stored);
    QCOMPARE(spy.count(), notifies ? 1 : 0);
}

void TestAcquisition::secureDownload()
{
    Acquisition acquisition;
    QSignalSpy spy(&acquisition, &Acquisition::secureDownloadChanged);
    // Off and recorded is the initial state, so this call changes nothing.
    acquisition.setSecureDownload(false);
    QCOMPARE(spy.count(), 0);

    // Only the recorded flag changes here, but it is announced through secureDownloadChanged, the
    // notify signal that both properties share.
    acquisition.setSecureDownloadRecorded(false);
    QCOMPARE(spy.count(), 1);
    QVERIFY(!acquisition.secureDownloadRecorded());
    QVERIFY(!acquisition.property("secureDownloadRecorded").toBool());
    acquisition.setSecureDownloadRecorded(false);
    QCOMPARE(spy.count(), 1);

    // The same value, but not recorded yet: it becomes recorded.
    acquisition.setSecureDownload(false);
    QCOMPARE(spy.count(), 2);
    QVERIFY(acquisition.secureDownloadRecorded());
    // The first call changes the value and the second does not, which takes the count from 2 to 3.
    acquisition.setSecureDownload(true);
    acquisition.setSecureDownload(true);
    QCOMPARE(spy.count(), 3);
    QVERIFY(acquisition.secureDownload());
}

void TestAcquisition::dynamicPropertiesByName()
{
    Acquisition acquisition;
    acquisition.setI2pEnabled(true);
    acquisition.setI2pOutproxy(QStringLiteral("out.i2p"));
    acquisition.setCookieConsentAction(2);
    acquisition.setSecureDownload(true);
    acquisition.setSecureDownloadPassword(QStringLiteral("pw"));
    // These settings can also be read as dynamic properties under the same name with a leading
    // underscore, so code that holds only a QObject pointer can get at them by name.
    QCOMPARE(acquisition.property("_i2pEnabled").toBool(), true);
    QCOMPARE(acquisition.property("_i2pOutproxy").toString(), QStringLiteral("out.i2p"));
    QCOMPARE(acquisition.property("_cookieConsentAction").toInt(), 2);
    QCOMPARE(acquisition.property("_secureDownload").toBool(), true);
    // This property holds the inverse of secureDownloadRecorded(), so false means recorded. An
    // absent property also reads as false, which agrees with the default of recorded.
    QCOMPARE(acquisition.property("_secureDownloadNotRecorded").toBool(), false);
    QCOMPARE(acquisition.property("_secureDownloadPassword").toString(), QStringLiteral("pw"));

    // Values stored from outside are read back through the getters.
    acquisition.setProperty("_secureDownloadNotRecorded", true);
    QVERIFY(!acquisition.secureDownloadRecorded());
}

void TestAcquisition::listSetters()
{
    Acquisition acquisition;
    Evidence first;
    Evidence second;
    // The lists hold plain pointers, and the two evidences stay on the test's stack.
    const QList<QObject *> list = {&first, &second};
    SignalRecorder recorder(&acquisition);

    acquisition.setEvidences(list);
    // An equal list is no change, so five calls give only four signals.
    acquisition.setEvidences(list);
    acquisition.setDownloads(list);
    acquisition.setScreenshots(list);
    acquisition.setMails(list);
    QCOMPARE(recorder.fired(),
             QStringList({"evidencesChanged", "downloadsChanged", "screenshotsChanged",
                          "mailsChanged"}));
    recorder.clear();
    // Same pointers in another order, or fewer of them, are a change.
    acquisition.setEvidences({&second, &first});
    acquisition.setMails({&first});
    QCOMPARE(recorder.fired(), QStringList({"evidencesChanged", "mailsChanged"}));
    QCOMPARE(acquisition.property("mails").value<QList<QObject *>>(), QList<QObject *>{&first});

    recorder.clear();
    // These two lists have no notify signal, so replacing them has to stay silent.
    acquisition.setAllEvidences(list);
    acquisition.setEvidencesArchives({&second});
    QVERIFY(recorder.fired().isEmpty());
    QCOMPARE(acquisition.allEvidences(), list);
    QCOMPARE(acquisition.evidencesArchive(), QList<QObject *>{&second});

    // The getters hand out the member itself.
    acquisition.screenshots().clear();
    // Had the getter returned a copy, clearing it would have left both entries in place and this
    // check would fail.
    QVERIFY(acquisition.screenshots().isEmpty());
}

void TestAcquisition::appending()
{
    Acquisition acquisition;
    Evidence evidence;
    SignalRecorder recorder(&acquisition);
    acquisition.addEvidence(&evidence);
    acquisition.addDownload(&evidence);
    // Appending to the archive list is as silent as replacing it, so three calls give two signals.
    acquisition.addEvidenceArchive(&evidence);
    QCOMPARE(recorder.fired(), QStringList({"evidencesChanged", "downloadsChanged"}));
    // Each list holds exactly one entry, which shows that an append does not spill over into the
    // other two.
    QCOMPARE(acquisition.evidences(), QList<QObject *>{&evidence});
    QCOMPARE(acquisition.downloads(), QList<QObject *>{&evidence});
    QCOMPARE(acquisition.evidencesArchive(), QList<QObject *>{&evidence});
}

void TestAcquisition::duration_data()
{
    QTest::addColumn<qint64>("start");
    QTest::addColumn<qint64>("end");
    QTest::addColumn<bool>("corrupted");
    QTest::addColumn<QString>("expected");
    // 3723000 ms are 3723 s, which is 3600 + 2 * 60 + 3 and so reads 01:02:03.
    QTest::newRow("h m s") << qint64(0) << qint64(3723000) << false << QStringLiteral("01:02:03");
    // 90001000 - 1000 leaves 90000 s, or 25 hours; hours run on past 24 instead of wrapping into
    // days.
    QTest::newRow("beyond a day") << qint64(1000) << qint64(90001000) << false
                                  << QStringLiteral("25:00:00");
    // Part seconds are cut off, not rounded, so 999 ms still count as zero.
    QTest::newRow("sub-second") << qint64(0) << qint64(999) << false << QStringLiteral("00:00:00");
    // The times are those of the first row, so the zero result comes from the corrupted flag
    // alone.
    QTest::newRow("corrupted") << qint64(0) << qint64(3723000) << true
                               << QStringLiteral("00:00:00");
    QTest::newRow("no end") << qint64(0) << qint64(-1) << false << QStringLiteral("00:00:00");
}

void TestAcquisition::duration()
{
    QFETCH(qint64, start);
    QFETCH(qint64, end);
    QFETCH(bool, corrupted);
    QFETCH(QString, expected);
    Acquisition acquisition;
    acquisition.setStartedAt(QDateTime::fromMSecsSinceEpoch(start, Qt::UTC));
    // A negative end is only the table's way of asking for an invalid time, since the column holds
    // a plain number.
    acquisition.setEndedAt(end < 0 ? QDateTime() : QDateTime::fromMSecsSinceEpoch(end, Qt::UTC));
    acquisition.setCorrupted(corrupted);
    QCOMPARE(acquisition.duration(), expected);
}

void TestAcquisition::typeAsString_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QString>("expected");
    // Marks rows where ScreenCaptureMode is left out of metaValues altogether, which is not the
    // same as storing an empty mode.
    const QString none = QStringLiteral("<none>");
    QTest::newRow("web") << 0 << none << QStringLiteral("Web Acquisition");
    QTest::newRow("mobile") << 1 << none << QStringLiteral("Mobile Acquisition");
    QTest::newRow("mail") << 2 << none << QStringLiteral("Mail Acquisition");
    QTest::newRow("screen without mode") << 3 << none << QStringLiteral("Screen Acquisition");
    QTest::newRow("full screen") << 3 << QStringLiteral("screen")
                                 << QStringLiteral("Full Screen Acquisition");
    QTest::newRow("region") << 3 << QStringLiteral("region")
                            << QStringLiteral("Region Screen Acquisition");
    // The mode is matched with its exact case, and one that is not recognised gives the plain
    // screen text.
    QTest::newRow("Region capital") << 3 << QStringLiteral("Region")
                                    << QStringLiteral("Screen Acquisition");
    QTest::newRow("window") << 3 << QStringLiteral("window")
                            << QStringLiteral("App Window Acquisition");
    // The mode counts only for type 3, so a leftover entry does not alter the text of a web
    // acquisition.
    QTest::newRow("mode ignored for web") << 0 << QStringLiteral("screen")
                                          << QStringLiteral("Web Acquisition");
    // Numbers outside 0 to 3 fall back to the web text, on both sides of the range.
    QTest::newRow("unknown type") << 9 << none << QStringLiteral("Web Acquisition");
    QTest::newRow("negative type") << -1 << none << QStringLiteral("Web Acquisition");
}

void TestAcquisition::typeAsString()
{
    QFETCH(int, type);
    QFETCH(QString, mode);
    QFETCH(QString, expected);
    Acquisition acquisition;
    acquisition.setType(type);
    if (mode != QLatin1String("<none>"))
        acquisition.metaValues.insert(QStringLiteral("ScreenCaptureMode"), mode);
    QCOMPARE(acquisition.typeAsString(), expected);
}

void TestAcquisition::copyKeepsOptionsOnly()
{
    Acquisition other;
    // The fields set here get values unlike their defaults, so that the checks below can tell a
    // copied field from one that was left at its default.
    other.setInvestigator(QStringLiteral("Jane Roe"));
    other.setIP(QStringLiteral("10.0.0.1:IT"));
    other.setComment(QStringLiteral("batch"));
    other.setName(QStringLiteral("first"));
    other.setDoVideoRecording(false);
    other.setDoWhois(true);
    other.setDoRR(false);
    other.setIsTorEnabled(true);
    other.setI2pOutproxy(QStringLiteral("out.i2p"));
    other.setCookieConsentAction(2);
    other.setSecureDownloadRecorded(false);
    other.setSecureDownloadPassword(QStringLiteral("zip"));
    other.setSendReportViaMail(true);
    other.setType(2);
    other.setMailServer(QStringLiteral("imap.example.test"));
    other.mailPassword()->setPlainPassword(QStringLiteral("mail secret"));
    other.setContentLanguage(QStringLiteral("it-IT"));
    other.setCorrupted(true);
    other.setEndedAt(QDateTime::currentDateTimeUtc());
    other.metaValues.insert(QStringLiteral("ScreenCaptureMode"), QStringLiteral("screen"));
    Evidence evidence;
    other.addEvidence(&evidence);

    // Declared before the copy so that the copy is destroyed first and detaches itself from its
    // parent. The other way round, owner would delete an object that lives on the stack.
    QObject owner;
    // The source and the parent are separate arguments, and the copy belongs to owner, not to the
    // acquisition it was copied from.
    Acquisition copy(&other, &owner);
    QCOMPARE(copy.parent(), &owner);
    QCOMPARE(copy.investigator(), QStringLiteral("Jane Roe"));
    QCOMPARE(copy.ip(), QStringLiteral("10.0.0.1:IT"));
    QCOMPARE(copy.comment(), QStringLiteral("batch"));
    QCOMPARE(copy.name(), QStringLiteral("first"));
    QVERIFY(!copy.doVideoRecording() && copy.doWhois() && !copy.doRR());
    QVERIFY(copy.isTorEnabled() && copy.sendReportViaMail());
    QCOMPARE(copy.i2pOutproxy(), QStringLiteral("out.i2p"));
    QCOMPARE(copy.cookieConsentAction(), 2);
    // The flag that the choice was not recorded travels with the options, so copying does not turn
    // an unrecorded choice into a recorded one.
    QVERIFY(!copy.secureDownloadRecorded());
    QCOMPARE(copy.secureDownloadPassword(), QStringLiteral("zip"));

    // From here on come the values that must not be carried over: the type, mail settings,
    // language, outcome, meta values and evidences are those of a new acquisition.
    QCOMPARE(copy.type(), 0);
    QVERIFY(copy.mailServer().isEmpty());
    // The copy has a Password of its own, so changing or deleting one acquisition's password
    // leaves the other's alone.
    QVERIFY(copy.mailPassword() != other.mailPassword());
    QVERIFY(copy.mailPassword()->plainPassword().isEmpty());
    QCOMPARE(copy.contentLanguage(), QStringLiteral("en-US"));
    QVERIFY(!copy.corrupted());
    QVERIFY(!copy.endedAt().isValid());
    QVERIFY(copy.metaValues.isEmpty());
    QVERIFY(copy.evidences().isEmpty());
    QVERIFY(copy.uid().startsWith(Acquisition::Prefix));
}

void TestAcquisition::mailPasswordIsScrambledAndNeverLogged()
{
    const QString secret = QStringLiteral("Mail-S3cret!");
    // Declared outside the inner block so that the text is still there once the acquisition and
    // the log capture are gone.
    QString encrypted;
    {
        // Installed before the acquisition is created, so messages logged during its construction
        // are collected too.
        LogCapture capture;
        Acquisition acquisition;
        acquisition.setMailUser(QStringLiteral("user@example.test"));
        acquisition.mailPassword()->setPlainPassword(secret);
        acquisition.setSecureDownloadPassword(secret);
        // The secure download password is one of the copied options, so copying handles the secret
        // as well and has to be covered by the capture.
        Acquisition copy(&acquisition, nullptr);
        encrypted = acquisition.mailPassword()->encryptedPassword();
        QCOMPARE(acquisition.property("mailPassword").value<Password *>(),
                 acquisition.mailPassword());
        QCOMPARE(acquisition.mailPassword()->plainPassword(), secret);
        // Guarantees at least one captured line. Without it, the loop below could pass on an empty
        // list and prove nothing, which the check after the loop rules out.
        qDebug() << "acquisition" << acquisition.uid() << acquisition.mailUser();
        for (const QString &line : LogCapture::lines())
            QVERIFY2(!line.contains(secret), qPrintable(line));
        QVERIFY(!LogCapture::lines().isEmpty());
    }
    // An empty text would also pass the next check, so it is excluded first.
    QVERIFY(!encrypted.isEmpty());
    QVERIFY(!encrypted.contains(secret));
    // The stored form is what a later session reads back.
    Password restored(encrypted);
    // The Password is built from the text alone, after the acquisition has been destroyed, so the
    // scrambled form must be reversible without the object that produced it.
    QCOMPARE(restored.plainPassword(), secret);
}

void TestAcquisition::openDb()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    Acquisition acquisition;
    // QTemporaryDir creates only its own folder, so openDb() has to create the subfolder "one"
    // itself, and "two" further down.
    const QString first = dir.filePath(QStringLiteral("one/%1-DB.sqlite").arg(acquisition.uid()));
    acquisition.openDb(first, false);
    QVERIFY(acquisition.database);
    QVERIFY2(acquisition.database->isReady(), qPrintable(acquisition.database->lastError()));
    QVERIFY(QFileInfo(first).isFile());
    // The connection name carries the uid, which ties it to this acquisition.
    QVERIFY(acquisition.database->connectionName().endsWith(acquisition.uid()));

    // Reopening releases the handle held so far.
    QWeakPointer<AcquisitionDatabase> previous = acquisition.database;
    // A weak pointer does not keep the database alive, so it turns null only if reopening let go
    // of the last strong reference to the first one.
    acquisition.openDb(dir.filePath(QStringLiteral("two/DB.sqlite")), false);
    QVERIFY(previous.isNull());
    QVERIFY(acquisition.database);
    QVERIFY(acquisition.database->isReady());
    // Lets go of the database while its folder still exists; dir is declared first and is
    // therefore removed last.
    acquisition.database.reset();
}

// The guiless main creates a QCoreApplication, so the tests run without a display.
QTEST_GUILESS_MAIN(TestAcquisition)
#include "tst_acquisition.moc"
