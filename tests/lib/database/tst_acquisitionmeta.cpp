/*
 * Checks the metadata that CollectMeta() gathers from a session, its storage folder and an
 * acquisition's options, and what GetAcquisitions() makes of the stored rows later. CollectMeta()
 * fills the acquisition's metaValues and updates the rows already stored under its id, returning
 * how many there were. It adds none itself, so most tests first call AddVideoDuration() to have
 * one. The tests compare the map in memory, the rows as the sqlite3 program sees them, or the
 * acquisitions loaded into a Case.
 */
#include "database/acquisitiondatabase.h"
#include "database/case.h"
#include "database/event.h"
#include "database/evidencefile.h"
#include "database/tableacquisitionmeta.h"
#include "database/tablechainofcustody.h"
#include "foundation/password.h"
#include "session/acquisition.h"
#include "session/sessioninfo.h"
#include "session/storage.h"
#include "foundation/systemvars.h"
#include "sqlite3program.h"
#include "testfiles.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

namespace {

const QString acquisitionId = QStringLiteral("A-20240102-101500000UTC");

} // namespace

// The metadata an acquisition database collects when an acquisition ends, and
// the acquisitions listed back from its AcquisitionMeta rows.
class TestAcquisitionMeta : public QObject
{
    Q_OBJECT

private slots:
    void init();

    void collectMetaWritesEveryRowOfAcquisition();
    void collectMetaAddress_data();
    void collectMetaAddress();
    void collectMetaDisabledOrMissingArtifacts();
    void collectMetaWithoutAnalyserProgram();
    void collectMetaCaptureThatWroteNothing_data();
    void collectMetaCaptureThatWroteNothing();
    void collectMetaOperatorIsTheSessionsName_data();
    void collectMetaOperatorIsTheSessionsName();
    void collectMetaWithoutRowReturnsZero();
    void collectMetaMailsNotDownloaded_data();
    void collectMetaMailsNotDownloaded();
    void collectMetaBodiesNotCaptured_data();
    void collectMetaBodiesNotCaptured();
    void collectMetaImagesNotShown_data();
    void collectMetaImagesNotShown();

    void listsOneAcquisitionPerId();
    void loadsAddressByProxyRoute_data();
    void loadsAddressByProxyRoute();
    void loadsOlderLayoutWithDefaults();
    void unreadableDatabaseYieldsPlaceholder_data();
    void unreadableDatabaseYieldsPlaceholder();
    void loadsEvidenceOnlyWhenAsked();
    void dnsOverHttpsOutcomeSurvivesTheCollection();
    void dnsOverHttpsOutcomeNeedsARow();

private:
    // Session, storage and an acquisition of the fixture's acquisition id.
    void makeAcquisitionContext();
    // Opens the file, lets the database fill the given case and returns the case's acquisitions in
    // their order. The case must outlive the use of the list.
    QList<Acquisition *> listInto(Case &owner, const QString &path, const bool readOnly);
    // Capture, key log, HAR and NetLog files; returns the path of an analyser
    // program that prints its version.
    QString writeNetworkArtifacts(const QByteArray &capture) const;
    // Sets the options whose collected values expectedWebMeta() lists, so a change in one of the
    // two calls for a change in the other.
    void setWebOptions();
    QMap<QString, QString> expectedWebMeta(const QByteArray &capture) const;
    // The data row's custody rows ("description", "URL") stored as events of
    // that type beside an unrelated one; the collected value under key is the
    // row's expected one (invalid: no such key).
    void checkCollectedCustodyRows(Enums::EventType eventType, const QString &key);

    QSharedPointer<QTemporaryDir> dir;
    QSharedPointer<SessionInfo> session;
    QSharedPointer<Storage> storage;
    QSharedPointer<Acquisition> acquisition;
};

void TestAcquisitionMeta::init()
{
    // Session, storage and acquisition are built anew for each data row, so options and metaValues
    // set by one test cannot reach the next.
    dir.reset(new QTemporaryDir);
    QVERIFY(dir->isValid());
    makeAcquisitionContext();
}

void TestAcquisitionMeta::makeAcquisitionContext()
{
    session.reset(new SessionInfo(QStringLiteral("D6.4"), QStringLiteral("2024.01.02")));
    session->setUserName(QStringLiteral("Ada"));
    session->setUserSurname(QStringLiteral("Lovelace"));
    session->setCaseId(QStringLiteral("C-20240102-100000000UTC"));
    session->setAcquisitionId(acquisitionId);
    // The storage gets the session as a bare pointer along with the folder's path, so both must be
    // ready first, with the case and acquisition ids already set.
    storage.reset(new Storage(session.data(), dir->path(), true));
    acquisition.reset(new Acquisition);
    acquisition->setUid(acquisitionId);
}

QList<Acquisition *> TestAcquisitionMeta::listInto(Case &owner, const QString &path,
                                                       const bool readOnly)
{
    {
        // The inner block gives up this reference before the list is built, so the tests look at
        // the acquisitions without the helper holding the database open.
        const auto database = AcquisitionDatabase::create(path, acquisitionId, 0, readOnly);
        database->GetAcquisitions(&owner, storage, false, false);
    }
    QList<Acquisition *> listed;
    // The case hands out plain QObject pointers. The cast would put a null pointer in the list for
    // an object of another class, leaving the list's size unchanged.
    for (QObject *object : owner.acquisitions())
        listed << qobject_cast<Acquisition *>(object);
    return listed;
}

QString TestAcquisitionMeta::writeNetworkArtifacts(const QByteArray &capture) const
{
    const QString analyser = dir->filePath(QStringLiteral("tshark"));
    // The chain stops at the first failure and the caller gets an empty path. The HAR text is 10
    // bytes long and the NetLog text 13, the sizes expectedWebMeta() expects. The analyser is a
    // shell script that prints several lines ending in CR LF, so the version has to be cut out of
    // the first line without its carriage return.
    const bool written =
        writeFile(storage->ArtifactsNetworkTSharkPCAPNGFile(), capture)
        && writeFile(storage->ArtifactsBrowserSSLLog(), "CLIENT_RANDOM a b\n")
        && writeFile(storage->ArtifactsNetworkApplicationHarFile(), "{\"log\":{}}")
        && writeFile(storage->ArtifactsBrowserNetLog(), "{\"events\":[]}")
        && writeFile(analyser, "#!/bin/sh\nprintf 'TShark (Wireshark) 4.0.17\\r\\n\\r\\nx\\n'\n")
        && QFile::setPermissions(analyser, QFile::ReadOwner | QFile::ExeOwner);
    return written ? analyser : QString();
}

void TestAcquisitionMeta::setWebOptions()
{
    // The start is 2024-01-02 10:15:00 UTC, the moment written in the acquisition id, and the end
    // lies 60 seconds later.
    acquisition->setStartedAt(QDateTime::fromMSecsSinceEpoch(1704190500000, Qt::UTC));
    acquisition->setEndedAt(QDateTime::fromMSecsSinceEpoch(1704190560000, Qt::UTC));
    acquisition->setIP(QStringLiteral("IT : 10.0.0.1"));
    acquisition->setName(QStringLiteral("Web capture"));
    acquisition->setType(2);
    acquisition->setMailPort(993);
    // A password is set so that the test can show it is not passed on: the collected value is
    // expected to be empty and the column NULL.
    acquisition->mailPassword()->setPlainPassword(QStringLiteral("secret"));
    acquisition->setDoApplicationNetworkHar(true);
    acquisition->setDoChromiumNetLog(true);
    acquisition->setDoWhois(true);
    acquisition->setSecureDownload(true);
    acquisition->setCookieConsentAction(2);
    // The route is put straight into the map, and collecting must keep it and write it to the
    // rows.
    acquisition->metaValues[TableAcquisitionMeta::ProxyRoute] = QStringLiteral("Tor");
}

QMap<QString, QString> TestAcquisitionMeta::expectedWebMeta(const QByteArray &capture) const
{
    // Folders are stored relative to the user's directory, so that prefix is taken off the
    // expected paths as well.
    const QString user = storage->UserDirecotry();
    const QFileInfo keyLog(storage->ArtifactsBrowserSSLLog());
    return {{"AppVersion", "D6.4"}, {"AppName", "Sablonet"}, {"Operator", "Ada Lovelace"},
            {"CreationTime", "1704190500000"}, {"ClosureTime", "1704190560000"},
            {"VideoFolder", QFileInfo(storage->MultiVideoPath()).path().remove(user)},
            {"VideoLog", QFileInfo(storage->VideoLogPath()).fileName()},
            {"VideoDuration", "42"}, {"PublicIP", "10.0.0.1"}, {"Country", "IT"},
            {"ProxyIP", "127.0.0.1"},
            {"PCAPFilename", QFileInfo(storage->ArtifactsNetworkTSharkPCAPNGFile()).fileName()},
            {"PCAPFilesize", QString::number(capture.size())},
            {"PCAPSha2_256",
             QCryptographicHash::hash(capture, QCryptographicHash::Sha256).toHex()},
            {"TsharkVersion", "TShark (Wireshark) 4.0.17"}, {"SSLKeysFile", keyLog.fileName()},
            {"SSLKeysFileFolder", keyLog.path().remove(user)},
            {"ApplicationNetworkHarFilename", acquisitionId + ".har"},
            {"ApplicationNetworkHarFilesize", "10"}, {"ChromiumNetLogFilesize", "13"},
            {"AcquisitionID", acquisitionId}, {"Name", "Web capture"}, {"Type", "2"},
            {"MailPort", "993"}, {"MailPassword", ""}, {"Corrupted", "0"}, {"doRR", "1"},
            {"doSysInfo", "0"}, {"cookieConsentAction", "2"}, {"secureDownload", "1"},
            {"doVideoRecording", "1"}, {"doApplicationNetworkHar", "1"},
            {"doChromiumNetLog", "1"}, {"doRealtimeEvidenceTimestamp", "1"}, {"doWhois", "1"},
            {"doOnlineReports", "0"}, {"ProxyRoute", "Tor"}};
}

void TestAcquisitionMeta::collectMetaWritesEveryRowOfAcquisition()
{
    // The title belongs to a process-wide object and comes back as AppName; it has to be set
    // before collecting.
    SystemVars::GetInstance()->appTitle = QStringLiteral("Sablonet");
    const QString path = storage->AcquisitionDbFile();
    auto database = AcquisitionDatabase::create(path, acquisitionId, 0, false);
    QVERIFY(database->isReady());
    // Each call adds a row for the acquisition, so there are two rows when the metadata is
    // collected, and CollectMeta() returns 2.
    database->AddVideoDuration(session, 42);
    database->AddVideoDuration(session, 7);
    const QByteArray capture("pcapng bytes");
    const QString analyser = writeNetworkArtifacts(capture);
    QVERIFY(!analyser.isEmpty());
    setWebOptions();

    QCOMPARE(database->CollectMeta(session, storage, acquisition.data(),
                                   storage->ArtifactsNetworkTSharkPCAPNGFile(), analyser,
                                   QStringLiteral("127.0.0.1")),
             2);
    // A reference to the acquisition's own map, which CollectMeta() has just filled.
    const QMap<QString, QString> &meta = acquisition->metaValues;
    const QMap<QString, QString> expected = expectedWebMeta(capture);
    // The loop checks the listed keys and allows others. An expected empty value, as for
    // MailPassword, also matches a missing key, because value() then returns an empty string.
    for (auto it = expected.cbegin(); it != expected.cend(); ++it)
        QVERIFY2(meta.value(it.key()) == it.value(),
                 qPrintable(it.key() + ": " + meta.value(it.key())));
    // A SHA-256 digest is 64 hexadecimal digits. Here the length shows that the analyser program
    // and the NetLog file were found and hashed.
    QCOMPARE(meta.value("TsharkExeSha2_256").size(), 64);
    QCOMPARE(meta.value("ChromiumNetLogSha2_256").size(), 64);
    // Closed first, so that the outside program reads the finished file.
    database.reset();

    // Both rows of the acquisition hold the metadata; the durations stay.
    QCOMPARE(runSqlite3(path, "SELECT VideoDuration, Name, Operator, MailPassword IS NULL, "
                           "secureDownload, cookieConsentAction, ProxyRoute, doWhois "
                           "FROM AcquisitionMeta ORDER BY ID;"),
             QStringList({"42|Web capture|Ada Lovelace|1|1|2|Tor|1",
                          "7|Web capture|Ada Lovelace|1|1|2|Tor|1"}));
}

void TestAcquisitionMeta::collectMetaAddress_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("country");
    QTest::addColumn<QString>("publicIp");
    // The text is split at its first colon and both halves are trimmed. "IT : 2001:db8::1" gives
    // "IT" and "2001:db8::1"; splitting at each colon would tear the IPv6 address apart. Without a
    // colon the whole trimmed text counts as the country and the address is empty.
    QTest::newRow("IPv6 stays whole") << "IT : 2001:db8::1" << "IT" << "2001:db8::1";
    QTest::newRow("IPv4") << "DE : 10.0.0.1" << "DE" << "10.0.0.1";
    QTest::newRow("no colon") << "  Switzerland  " << "Switzerland" << "";
}

void TestAcquisitionMeta::collectMetaAddress()
{
    QFETCH(QString, address);
    QFETCH(QString, country);
    QFETCH(QString, publicIp);
    // With network traffic off, collecting looks for neither a capture nor an analyser, so their
    // paths can be left empty.
    acquisition->setDoNetworkTraffic(false);
    acquisition->setIP(address);
    auto database = AcquisitionDatabase::create(storage->AcquisitionDbFile(), acquisitionId, 0,
                                                false);
    database->AddVideoDuration(session, 1);
    QCOMPARE(database->CollectMeta(session, storage, acquisition.data(), QString(), QString(),
                                   QString()),
             1);
    QCOMPARE(acquisition->metaValues.value("Country"), country);
    QCOMPARE(acquisition->metaValues.value("PublicIP"), publicIp);
}

void TestAcquisitionMeta::collectMetaDisabledOrMissingArtifacts()
{
    const QString path = storage->AcquisitionDbFile();
    auto database = AcquisitionDatabase::create(path, acquisitionId, 0, false);
    database->AddVideoDuration(session, 3);
    acquisition->setDoNetworkTraffic(false);
    acquisition->setDoVideoRecording(false);
    acquisition->setDoApplicationNetworkHar(true);
    acquisition->setDoChromiumNetLog(true);
    // Not recorded is a third state besides yes and no. The stale "1" put into the map next must
    // disappear, and the column must become NULL instead of 0.
    acquisition->setSecureDownloadRecorded(false);
    acquisition->metaValues["secureDownload"] = "1";
    // With traffic disabled the key log entry is left as it was, unlike secureDownload above,
    // which is removed.
    acquisition->metaValues["SSLKeysFile"] = "kept";

    QTest::ignoreMessage(QtWarningMsg,
                         QRegularExpression("^Chromium NetLog was requested but its artifact is "
                                            "missing, empty or unreadable"));
    QCOMPARE(database->CollectMeta(session, storage, acquisition.data(), QString(), QString(),
                                   QString()),
             1);
    const QMap<QString, QString> &meta = acquisition->metaValues;
    // For a disabled feature the file name field holds a sentence instead of a name, so code that
    // reads it must not take it for a path without a check.
    QCOMPARE(meta.value("PCAPFilename"), QStringLiteral("Network traffic was disabled"));
    QCOMPARE(meta.value("SSLKeysFile"), QStringLiteral("kept"));
    QVERIFY(!meta.contains("TsharkVersion"));
    QCOMPARE(meta.value("VideoFolder"), QStringLiteral("Video Recording was disabled"));
    // The row does hold a duration of 3, but it is not collected when video recording is off.
    QVERIFY(!meta.contains("VideoDuration"));
    // The two missing artifacts are reported differently: the HAR puts its explanation in the file
    // name field, while the NetLog leaves its name empty and logs the warning announced above.
    QCOMPARE(meta.value("ApplicationNetworkHarFilename"),
             QStringLiteral("Application network HAR acquisition was enabled, but the artifact "
                            "was not created or could not be read"));
    QVERIFY(meta.value("ApplicationNetworkHarFilesize").isEmpty());
    QVERIFY(meta.value("ApplicationNetworkHarSha2_256").isEmpty());
    QVERIFY(meta.value("ChromiumNetLogFilename").isEmpty());
    QVERIFY(!meta.contains("secureDownload"));
    QCOMPARE(meta.value("doNetworkTraffic"), QStringLiteral("0"));
    // No end was set on this acquisition. A 0 stored in its place would read back as 1970 and lie
    // before any real start, which the checks on the loaded acquisition below rule out.
    QVERIFY(!meta.contains("ClosureTime"));
    database.reset();
    QCOMPARE(sqlite3Value(path, "SELECT secureDownload IS NULL FROM AcquisitionMeta;"), "1");

    // Never closed: no closure time, and no negative duration once loaded back.
    QCOMPARE(sqlite3Value(path, "SELECT ClosureTime IS NULL FROM AcquisitionMeta;"), "1");
    Case owner;
    const QList<Acquisition *> listed = listInto(owner, path, true);
    QCOMPARE(listed.size(), 1);
    QVERIFY(!listed.first()->endedAt().isValid());
    QVERIFY2(!listed.first()->duration().startsWith('-'), qPrintable(listed.first()->duration()));

}

void TestAcquisitionMeta::collectMetaWithoutAnalyserProgram()
{
    auto database = AcquisitionDatabase::create(storage->AcquisitionDbFile(), acquisitionId, 0,
                                                false);
    database->AddVideoDuration(session, 3);
    database->CollectMeta(session, storage, acquisition.data(),
                          storage->ArtifactsNetworkTSharkPCAPNGFile(),
                          dir->filePath("no-such-analyser"), QString());
    // A program that cannot be run gives the version "Unknown" and does not stop the collection.
    // The capture was never written either, so its size is 0 and it has no digest.
    QCOMPARE(acquisition->metaValues.value("TsharkVersion"), QStringLiteral("Unknown"));
    QCOMPARE(acquisition->metaValues.value("PCAPFilesize"), QStringLiteral("0"));
    QVERIFY(acquisition->metaValues.value("PCAPSha2_256").isEmpty());
}

void TestAcquisitionMeta::collectMetaCaptureThatWroteNothing_data()
{
    // "told" is the reason the acquisition already knows and "failure" the text expected in the
    // metadata. A known reason is used as it stands, whether the file is empty or absent; a
    // general sentence takes its place when there is none.
    QTest::addColumn<bool>("emptyFile");
    QTest::addColumn<QString>("told");
    QTest::addColumn<QString>("failure");
    const QString denied = QStringLiteral("dumpcap: You don't have permission to capture");
    QTest::newRow("empty file, reason known") << true << denied << denied;
    QTest::newRow("no file, reason known") << false << denied << denied;
    QTest::newRow("empty file, nothing said")
        << true << QString() << QStringLiteral("The capture program wrote no data");
}

// Not the digest of an empty file: the report says the traffic was not recorded, and why.
void TestAcquisitionMeta::collectMetaCaptureThatWroteNothing()
{
    QFETCH(bool, emptyFile);
    QFETCH(QString, told);
    QFETCH(QString, failure);
    const QString capture = storage->ArtifactsNetworkTSharkPCAPNGFile();
    // In the other case nothing is written and the path leads to no file. Both must give the same
    // size and the same empty digest.
    if (emptyFile)
        QVERIFY(writeFile(capture, QByteArray()));
    acquisition->setNetworkDumpFailure(told);
    auto database = AcquisitionDatabase::create(storage->AcquisitionDbFile(), acquisitionId, 0,
                                                false);
    database->AddVideoDuration(session, 3);
    database->CollectMeta(session, storage, acquisition.data(), capture,
                          dir->filePath("no-such-analyser"), QString());
    const QMap<QString, QString> &meta = acquisition->metaValues;
    QCOMPARE(meta.value("PCAPFilesize"), QStringLiteral("0"));
    QCOMPARE(meta.value("PCAPSha2_256"), QString());
    QCOMPARE(meta.value("PCAPFailure"), failure);
}

void TestAcquisitionMeta::collectMetaOperatorIsTheSessionsName_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("surname");
    QTest::addColumn<QString>("operatorName");
    // Name and surname are joined by a space, but an empty surname must not leave one at the end,
    // and two empty names give an empty operator.
    QTest::newRow("name and surname") << "Ada" << "Lovelace" << "Ada Lovelace";
    QTest::newRow("full name in the name") << "Ada Lovelace" << "" << "Ada Lovelace";
    QTest::newRow("nobody") << "" << "" << "";
}

void TestAcquisitionMeta::collectMetaOperatorIsTheSessionsName()
{
    QFETCH(QString, name);
    QFETCH(QString, surname);
    QFETCH(QString, operatorName);
    session->setUserName(name);
    session->setUserSurname(surname);
    acquisition->setDoNetworkTraffic(false);
    auto database = AcquisitionDatabase::create(storage->AcquisitionDbFile(), acquisitionId, 0,
                                                false);
    database->AddVideoDuration(session, 3);
    database->CollectMeta(session, storage, acquisition.data(), QString(), QString(), QString());
    QCOMPARE(acquisition->metaValues.value("Operator"), operatorName);
}

void TestAcquisitionMeta::collectMetaWithoutRowReturnsZero()
{
    auto database = AcquisitionDatabase::create(storage->AcquisitionDbFile(), acquisitionId, 0,
                                                false);
    acquisition->setDoNetworkTraffic(false);
    // No row was added before, so nothing is updated and the result is 0. The map in memory is
    // filled all the same, so a caller has to look at the returned number to know whether anything
    // was stored.
    QCOMPARE(database->CollectMeta(session, storage, acquisition.data(), QString(), QString(),
                                   QString()),
             0);
    QCOMPARE(acquisition->metaValues.value("AcquisitionID"), acquisitionId);
}

// A mail acquisition's metadata holds one line for each chain-of-custody row
// of a marked mail not downloaded, found by the message's address in the row;
// the other rows of the download, and other acquisitions, add nothing.
void TestAcquisitionMeta::collectMetaMailsNotDownloaded_data()
{
    // The custody rows are recognised by this URL and not by their wording. The same function
    // builds it here, so the test does not depend on its format.
    const QString imap = TableChainOfCustody::notDownloadedMailUrl(
        false, QStringLiteral("127.0.0.1"), 993, QStringLiteral("Archive/2026"),
        QStringLiteral("12"));
    const QString pop3 = TableChainOfCustody::notDownloadedMailUrl(
        true, QStringLiteral("pop.mail.test"), 995, QString(), QStringLiteral("uidl 7/x"));
    // This row has the same event type as the failures but no URL, so it must not count as a mail
    // that was not downloaded.
    const QStringList retry{QStringLiteral("Mail fetched again on a new connection (folder "
                                           "\"INBOX\", server id 3), retry 1 of 3: downloaded"),
                            QString()};
    QTest::addColumn<int>("type");
    QTest::addColumn<QList<QStringList>>("rows");
    // A QVariant can express three results: a text, an empty text meaning that the key exists with
    // nothing to report, and an invalid value meaning that the key must be absent.
    QTest::addColumn<QVariant>("expected");
    // The second description contains a line break, which comes back as a space:
    // "failed:\nENOTCONN" turns into "failed: ENOTCONN". Line breaks separate the entries, so one
    // inside an entry would look like the start of another.
    QTest::newRow("mail, two not downloaded")
        << 2
        << QList<QStringList>{{QStringLiteral("Mail not downloaded (folder \"Archive/2026\", "
                                              "server id 12): the server sent no message"),
                               imap},
                              retry,
                              {QStringLiteral("Mail not downloaded (folder \"\", server id "
                                              "uidl 7/x): message fetch failed:\nENOTCONN"),
                               pop3}}
        << QVariant(QStringLiteral("Mail not downloaded (folder \"Archive/2026\", server id "
                                   "12): the server sent no message\nMail not downloaded "
                                   "(folder \"\", server id uidl 7/x): message fetch failed: "
                                   "ENOTCONN"));
    QTest::newRow("mail, every one downloaded")
        << 2 << QList<QStringList>{retry} << QVariant(QStringLiteral(""));
    // The row carries a matching URL, but an acquisition of type 0 must not get the key at all.
    QTest::newRow("web") << 0 << QList<QStringList>{{QStringLiteral("not a mail"), imap}}
                         << QVariant();
}

void TestAcquisitionMeta::collectMetaMailsNotDownloaded()
{
    // The columns filled by the _data function must have the names and types the shared helper
    // fetches: type, rows and expected. A failing check inside the helper leaves just the helper,
    // so nothing should follow this call that relies on its success.
    checkCollectedCustodyRows(Enums::EventType::Exception, QStringLiteral("MailNotDownloaded"));
}

void TestAcquisitionMeta::checkCollectedCustodyRows(Enums::EventType eventType,
                                                    const QString &key)
{
    QFETCH(int, type);
    QFETCH(QList<QStringList>, rows);
    QFETCH(QVariant, expected);
    acquisition->setType(type);
    acquisition->setDoNetworkTraffic(false);
    auto database = AcquisitionDatabase::create(storage->AcquisitionDbFile(), acquisitionId, 0,
                                                false);
    database->AddVideoDuration(session, 3);
    for (const QStringList &row : rows) {
        // Each row holds the description first and the URL second. Storing the event also writes
        // the new row's number back into it, and a positive one shows that the row was saved.
        Event event(eventType, row.at(0), Enums::EvidenceType::Unknown);
        event.url = row.at(1);
        database->AddChainOfCustody(&event, QStringLiteral("127.0.0.1"));
        QVERIFY(event.chainOfCustodyId > 0);
    }
    // A row of an ordinary download, with another event type and an unrelated URL. It is added
    // last in each run and must not appear in the collected text.
    Event downloaded(Enums::EventType::User, QStringLiteral("Mail downloaded"),
                     Enums::EvidenceType::Mail);
    downloaded.url = QStringLiteral("Email Server ID: 3 Email Timestamp: x");
    database->AddChainOfCustody(&downloaded, QStringLiteral("127.0.0.1"));

    QCOMPARE(database->CollectMeta(session, storage, acquisition.data(), QString(), QString(),
                                   QString()),
             1);
    const QMap<QString, QString> &meta = acquisition->metaValues;
    // Checked apart from the value, because an absent key and an empty text would both compare as
    // an empty string in the next line.
    QCOMPARE(meta.contains(key), expected.isValid());
    QCOMPARE(meta.value(key), expected.toString());
}

void TestAcquisitionMeta::collectMetaImagesNotShown_data()
{
    const QString first = TableChainOfCustody::imagesNotShownDescription(
        {QStringLiteral("http://a.test/1.png"), QStringLiteral("http://a.test/2.png")});
    const QString second =
        TableChainOfCustody::imagesNotShownDescription({QStringLiteral("http://b.test/x.png")});
    // Only the description's start tells the rows apart, not a mention inside.
    const QString other = QStringLiteral("Page shot saved. ") + second;
    QTest::addColumn<int>("type");
    QTest::addColumn<QList<QStringList>>("rows");
    QTest::addColumn<QVariant>("expected");
    QTest::newRow("web, two page shots")
        << 0
        << QList<QStringList>{{first, QStringLiteral("http://a.test/")},
                              {other, QStringLiteral("http://c.test/")},
                              {second, QStringLiteral("http://b.test/")}}
        << QVariant(QStringLiteral("http://a.test/: http://a.test/1.png, http://a.test/2.png\n"
                                   "http://b.test/: http://b.test/x.png"));
    QTest::newRow("web, every image shown")
        << 0 << QList<QStringList>{{other, QStringLiteral("http://c.test/")}}
        << QVariant(QStringLiteral(""));
    // The same row that counts for type 0 is ignored for type 2, and the key stays absent.
    QTest::newRow("mail") << 2 << QList<QStringList>{{first, QStringLiteral("http://a.test/")}}
                          << QVariant();
}

void TestAcquisitionMeta::collectMetaImagesNotShown()
{
    // These rows are stored as System events, whereas the mail failures above are Exception
    // events.
    checkCollectedCustodyRows(Enums::EventType::System, QStringLiteral("ImagesNotShown"));
}

void TestAcquisitionMeta::collectMetaBodiesNotCaptured_data()
{
    // The marker is a fixed URL that singles out the one exception of interest. In the second data
    // row one description has no URL and the other an ordinary web address, so neither is picked
    // up.
    const QString marker = TableChainOfCustody::bodiesNotCapturedUrl();
    const QString denied = QStringLiteral("Request and response bodies are not captured: the "
                                          "seed database could not be copied: Permission denied");
    QTest::addColumn<QList<QStringList>>("rows");
    QTest::addColumn<QVariant>("expected");
    QTest::newRow("recorded") << QList<QStringList>{{denied, marker}} << QVariant(denied);
    QTest::newRow("other exceptions only")
        << QList<QStringList>{{QStringLiteral("HAR finalization failed"), QString()},
                              {QStringLiteral("not this"), QStringLiteral("https://a.test/")}}
        << QVariant();
    QTest::newRow("nothing recorded") << QList<QStringList>{} << QVariant();
}

// The report's traffic section reads why no body was captured from here.
void TestAcquisitionMeta::collectMetaBodiesNotCaptured()
{
    QFETCH(QList<QStringList>, rows);
    QFETCH(QVariant, expected);
    acquisition->setDoNetworkTraffic(false);
    // A value from an earlier collection has to be replaced or removed. When no marked row exists
    // the key must be gone, or the report would give a reason that does not belong to this
    // acquisition.
    acquisition->metaValues.insert(QStringLiteral("BodyCaptureFailure"),
                                   QStringLiteral("left by an earlier collection"));
    auto database = AcquisitionDatabase::create(storage->AcquisitionDbFile(), acquisitionId, 0,
                                                false);
    database->AddVideoDuration(session, 3);
    for (const QStringList &row : rows) {
        // The rows are stored here and not through checkCollectedCustodyRows(), which also fetches
        // a type column that this test's data does not have.
        Event event(Enums::EventType::Exception, row.at(0), Enums::EvidenceType::Unknown);
        event.url = row.at(1);
        database->AddChainOfCustody(&event, QStringLiteral("127.0.0.1"));
        QVERIFY(event.chainOfCustodyId > 0);
    }
    QCOMPARE(database->CollectMeta(session, storage, acquisition.data(), QString(), QString(),
                                   QString()),
             1);
    const QMap<QString, QString> &meta = acquisition->metaValues;
    QCOMPARE(meta.contains("BodyCaptureFailure"), expected.isValid());
    QCOMPARE(meta.value("BodyCaptureFailure"), expected.toString());
}

// Every recorded video adds a row of its acquisition; the listing still shows
// the acquisition once, and the rows stay.
void TestAcquisitionMeta::listsOneAcquisitionPerId()
{
    const QString path = storage->AcquisitionDbFile();
    {
        // The block releases the writing database before the file is opened read-only for the
        // listing.
        auto database = AcquisitionDatabase::create(path, acquisitionId, 0, false);
        database->AddVideoDuration(session, 42);
        database->AddVideoDuration(session, 7);
        // This adds a row under another id. CollectMeta() must leave it alone and return 2, not 3,
        // and the listing then shows two acquisitions for three rows, in the order they were
        // stored.
        QVERIFY(database->AddCorrupted(QStringLiteral("A-20240103-000000000UTC"),
                                       QStringLiteral("Corrupted other")));
        acquisition->setName(QStringLiteral("Web capture"));
        acquisition->setDoNetworkTraffic(false);
        QCOMPARE(database->CollectMeta(session, storage, acquisition.data(), QString(),
                                       QString(), QString()),
                 2);
    }
    Case owner;
    const QList<Acquisition *> listed = listInto(owner, path, true);
    QCOMPARE(listed.size(), 2);
    QCOMPARE(listed.at(0)->uid(), acquisitionId);
    QCOMPARE(listed.at(0)->name(), QStringLiteral("Web capture"));
    QCOMPARE(listed.at(0)->investigator(), QStringLiteral("Ada Lovelace"));
    QVERIFY(!listed.at(0)->corrupted());
    QCOMPARE(listed.at(1)->uid(), QStringLiteral("A-20240103-000000000UTC"));
    QVERIFY(listed.at(1)->corrupted());
    QCOMPARE(sqlite3Value(path, "SELECT COUNT(*) FROM AcquisitionMeta;"), "3");
    // The acquisitions are deleted by the test itself, while the case that lists them still
    // exists.
    qDeleteAll(listed);
}

void TestAcquisitionMeta::loadsAddressByProxyRoute_data()
{
    QTest::addColumn<QString>("proxyRoute");
    QTest::addColumn<QString>("address");
    // The loaded address has two layouts: country first with " : " between the parts when a proxy
    // route is stored, and address first with a bare colon when it is empty.
    QTest::newRow("routed") << "Tor" << "IT : 10.0.0.1";
    QTest::newRow("direct") << "" << "10.0.0.1:IT";
}

void TestAcquisitionMeta::loadsAddressByProxyRoute()
{
    QFETCH(QString, proxyRoute);
    QFETCH(QString, address);
    const QString path = storage->AcquisitionDbFile();
    // The temporary database is released at the end of this statement, so the file is closed
    // before the outside program writes to it.
    QVERIFY(AcquisitionDatabase::create(path, acquisitionId, 0, false)->isReady());
    bool ok = false;
    // The row is written from outside to control exactly what is stored, including a NULL in
    // secureDownload, which has to load as not recorded and not as false.
    runSqlite3(path,
            QStringLiteral("INSERT INTO AcquisitionMeta (AcquisitionID, PublicIP, Country, "
                           "ProxyRoute, CreationTime, secureDownload, doChromiumNetLog) "
                           "VALUES ('%1', '10.0.0.1', 'IT', '%2', 1704190500000, NULL, 1);")
                .arg(acquisitionId, proxyRoute),
            &ok, false);
    QVERIFY(ok);
    Case owner;
    const QList<Acquisition *> listed = listInto(owner, path, true);
    QCOMPARE(listed.size(), 1);
    Acquisition *loaded = listed.first();
    QCOMPARE(loaded->ip(), address);
    QCOMPARE(loaded->metaValues.value("ProxyRoute"), proxyRoute);
    QCOMPARE(loaded->startedAt(), QDateTime::fromMSecsSinceEpoch(1704190500000, Qt::UTC));
    QVERIFY(!loaded->secureDownloadRecorded());
    QVERIFY(loaded->doChromiumNetLog());
    QVERIFY(loaded->database);
    qDeleteAll(listed);
}

// A file from before the optional columns existed opens read-only and loads
// with their defaults.
void TestAcquisitionMeta::loadsOlderLayoutWithDefaults()
{
    const QString path = storage->AcquisitionDbFile();
    QVERIFY(AcquisitionDatabase::create(path, acquisitionId, 0, false)->isReady());
    QStringList statements;
    // These are 19 columns. The present layout has 66, so 47 remain, the number checked below; a
    // new column in the table changes that number unless it is added to this list too. The sqlite3
    // program has to support DROP COLUMN.
    for (const char *column :
         {"doDeepCookiesCollection", "doApplicationNetworkHar", "ApplicationNetworkHarFilename",
          "ApplicationNetworkHarFilesize", "ApplicationNetworkHarSha2_256",
          "doRealtimeEvidenceTimestamp", "cookieConsentAction", "doChromiumNetLog",
          "ChromiumNetLogFilename", "ChromiumNetLogFilesize", "ChromiumNetLogSha2_256",
          "ChromiumNetLogIncomplete", "secureDownload", "ScreenCaptureMode",
          "ScreenCaptureProcessName", "ScreenCaptureWindowTitle", "ScreenCaptureMonitorName",
          "ScreenCaptureMonitorResolution", "ProxyRoute"})
        statements << QStringLiteral("ALTER TABLE AcquisitionMeta DROP COLUMN %1;").arg(column);
    statements << QStringLiteral("INSERT INTO AcquisitionMeta (AcquisitionID, Name) "
                                 "VALUES ('%1', 'Old');")
                      .arg(acquisitionId);
    bool ok = false;
    runSqlite3(path, statements.join(' '), &ok, false);
    QVERIFY(ok);
    QCOMPARE(sqlite3Value(path, "SELECT COUNT(*) FROM pragma_table_info('AcquisitionMeta');"),
             "47");

    Case owner;
    const QList<Acquisition *> listed = listInto(owner, path, true);
    QCOMPARE(listed.size(), 1);
    Acquisition *loaded = listed.first();
    QCOMPARE(loaded->name(), QStringLiteral("Old"));
    // The missing flags load with the same defaults the table declares for them: 1 for
    // doRealtimeEvidenceTimestamp and 0 for the others.
    QVERIFY(loaded->doRealtimeEvidenceTimestamp());
    QVERIFY(!loaded->doChromiumNetLog());
    QVERIFY(!loaded->doApplicationNetworkHar());
    QVERIFY(!loaded->secureDownloadRecorded());
    QCOMPARE(loaded->cookieConsentAction(), 0);
    QVERIFY(!loaded->metaValues.contains("ProxyRoute"));
    // Without a stored route the address-first layout applies, and with both parts empty just its
    // colon is left.
    QCOMPARE(loaded->ip(), QStringLiteral(":"));
    qDeleteAll(listed);
}

void TestAcquisitionMeta::unreadableDatabaseYieldsPlaceholder_data()
{
    QTest::addColumn<bool>("readable");
    // Two different causes lead to the same placeholder: a file that SQLite cannot read, and a
    // sound database without any acquisition in it.
    QTest::newRow("damaged file") << false;
    QTest::newRow("no AcquisitionMeta row") << true;
}

void TestAcquisitionMeta::unreadableDatabaseYieldsPlaceholder()
{
    QFETCH(bool, readable);
    // The id in this file name differs from the one listInto() passes to create(). The placeholder
    // must carry the id from the file name, so the checks below would fail if it took the other.
    const QString path = dir->filePath(QStringLiteral("A-20221029-152129692UTC-DB.sqlite"));
    if (readable)
        QVERIFY(AcquisitionDatabase::create(path, acquisitionId, 0, false)->isReady());
    else
        QVERIFY(writeFile(path, "not a database"));
    // Just the damaged file logs these two messages. Announcing them for the readable one would
    // fail the test, since they would never arrive.
    if (!readable) {
        QTest::ignoreMessage(QtCriticalMsg,
                             QRegularExpression("^AcquisitionDatabase initialization failed"));
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression("^AcquisitionDatabase::GetAcquisitions using "
                                                "the corrupted-acquisition fallback because the "
                                                "database is not ready"));
    }
    Case owner;
    const QList<Acquisition *> listed = listInto(owner, path, true);
    QCOMPARE(listed.size(), 1);
    Acquisition *placeholder = listed.first();
    QCOMPARE(placeholder->uid(), QStringLiteral("A-20221029-152129692UTC"));
    QCOMPARE(placeholder->name(), QStringLiteral("Corrupted"));
    QVERIFY(placeholder->corrupted());
    QVERIFY(!placeholder->secureDownloadRecorded());
    // The start time is read from the id: 20221029-152129692 means 29 October 2022, 15:21:29 and
    // 692 milliseconds, in UTC.
    QCOMPARE(placeholder->startedAt(),
             QDateTime(QDate(2022, 10, 29), QTime(15, 21, 29, 692), Qt::UTC));
    // Even a placeholder has its database set and can be asked for its evidence, which is simply
    // empty.
    QVERIFY(placeholder->database);
    QVERIFY(placeholder->allEvidences().isEmpty());
    qDeleteAll(listed);
}

void TestAcquisitionMeta::loadsEvidenceOnlyWhenAsked()
{
    const QString path = storage->AcquisitionDbFile();
    const QString shot = storage->AcquisitionDirecotry() + QStringLiteral("/shot.png");
    // The picture must exist inside the acquisition's folder before the EvidenceFile is made from
    // its path and that folder.
    QVERIFY(writeFile(shot, "png bytes"));
    {
        auto database = AcquisitionDatabase::create(path, acquisitionId, 0, false);
        database->AddVideoDuration(session, 1);
        EvidenceFile file(shot, storage->AcquisitionDirecotry(), Enums::EvidenceType::Screenshot,
                          QString());
        Event event(Enums::EventType::User, QStringLiteral("shot"), &file,
                    Enums::EvidenceType::Screenshot);
        QVERIFY(database->AddEvent(&event, session, QStringLiteral("10.0.0.1")));
    }
    for (const bool load : {false, true}) {
        // A new case for each round, so the acquisition of the first round is not counted in the
        // second.
        Case owner;
        const auto database = AcquisitionDatabase::create(path, acquisitionId, 0, true);
        // The last argument decides whether evidence is loaded: the one stored screenshot shows up
        // in both lists with true and in neither with false.
        database->GetAcquisitions(&owner, storage, false, load);
        QCOMPARE(owner.acquisitions().size(), 1);
        auto *loaded = qobject_cast<Acquisition *>(owner.acquisitions().first());
        QCOMPARE(loaded->allEvidences().size(), load ? 1 : 0);
        QCOMPARE(loaded->screenshots().size(), load ? 1 : 0);
        delete loaded;
    }
}

// The browser adds the column to the file it finds; the listing reads it
// and the case manager's collection leaves it as it was.
void TestAcquisitionMeta::dnsOverHttpsOutcomeSurvivesTheCollection()
{
    const QString path = storage->AcquisitionDbFile();
    {
        const auto database = AcquisitionDatabase::create(path, acquisitionId, 0, false);
        // A duration of 0 adds a row as well, so there are two, and the outcome has to be written
        // to both.
        database->AddVideoDuration(session, 0);
        database->AddVideoDuration(session, 5);
        QVERIFY(database->SetDnsOverHttpsApplied(acquisitionId, false));
    }
    QCOMPARE(runSqlite3(path, QStringLiteral("SELECT DnsOverHttpsApplied FROM AcquisitionMeta;")),
             QStringList({QStringLiteral("0"), QStringLiteral("0")}));
    Case owner;
    // Opened writable this time, unlike in the other listings. The stored 0 must arrive in
    // metaValues as "0", since a missing entry would mean that no outcome is known.
    const QList<Acquisition *> listed = listInto(owner, path, false);
    QCOMPARE(listed.size(), 1);
    QCOMPARE(listed.first()->metaValues.value(TableAcquisitionMeta::DnsOverHttpsApplied),
             QStringLiteral("0"));
    {
        const auto database = AcquisitionDatabase::create(path, acquisitionId, 0, false);
        // The loaded acquisition is collected into the same file, as happens when a case is opened
        // and finished later. Both rows must still hold 0 afterwards.
        QCOMPARE(database->CollectMeta(session, storage, listed.first(), QString(), QString(),
                                       QString()),
                 2);
    }
    QCOMPARE(runSqlite3(path, QStringLiteral("SELECT DnsOverHttpsApplied FROM AcquisitionMeta;")),
             QStringList({QStringLiteral("0"), QStringLiteral("0")}));
    qDeleteAll(listed);
}

void TestAcquisitionMeta::dnsOverHttpsOutcomeNeedsARow()
{
    const auto database =
        AcquisitionDatabase::create(storage->AcquisitionDbFile(), acquisitionId, 0, false);
    // The outcome is written to existing rows, so without one the call has to return false instead
    // of adding a row or claiming success. A blank id gets the same answer.
    QVERIFY(!database->SetDnsOverHttpsApplied(acquisitionId, true));
    QVERIFY(!database->SetDnsOverHttpsApplied(QStringLiteral(" "), true));
}

QTEST_GUILESS_MAIN(TestAcquisitionMeta)
#include "tst_acquisitionmeta.moc"
