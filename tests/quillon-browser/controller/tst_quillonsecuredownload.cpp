#include "capturesession.h"
#include "downloadscene.h"
#include "logcapture.h"

#include "controller/quillon.h"

#include "foundation/ramstorage.h"
#include "session/sessioninfo.h"
#include "session/storage.h"
#include "sevenzip/sevenzipprocess.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUuid>
#include <QtWebEngineQuick/private/qquickwebengineview_p.h>

namespace {

const QString Password = QStringLiteral("Tr0ub4dor & 3 ünïcode");
const QString PasswordVariable = QStringLiteral("NORVA_SECURE_DOWNLOAD_PASSWORD");

QMap<QString, QString> secureEnvironment(const QString &password)
{
    return {{QStringLiteral("NORVA_SECURE_DOWNLOAD"), QStringLiteral("1")},
            {PasswordVariable, password}};
}

// The regular files below the folder, links not followed, that hold the
// text. Other programs' pipes and sockets there are passed over: opening a
// pipe with no writer waits for ever.
QStringList filesHolding(const QString &folder, const QByteArray &text, const QDateTime &since)
{
    QStringList holding;
    QDirIterator files(folder, QDir::Files | QDir::Hidden | QDir::System,
                       QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QFileInfo file(files.next());
        if (file.isSymLink() || !file.isFile() || file.lastModified() < since)
            continue;
        QFile content(file.filePath());
        if (content.open(QIODevice::ReadOnly) && content.readAll().contains(text))
            holding << file.filePath();
    }
    return holding;
}

// 7-Zip as the investigator runs it; the password, when there is one, goes
// on standard input.
struct SevenZipRun
{
    int exitCode = -1;
    QByteArray output;
};

SevenZipRun sevenZip(const QStringList &arguments, const QString &password)
{
    QProcess process;
    process.start(QStringLiteral("/usr/bin/7zz"), arguments);
    process.write(password.toUtf8() + '\n');
    process.closeWriteChannel();
    SevenZipRun run;
    if (process.waitForFinished(60000))
        run.exitCode = process.exitCode();
    run.output = process.readAllStandardOutput();
    return run;
}

// The 7-Zip program reached through a script that notes the command line and
// environment of each run, may sleep before a packing run, and just before
// packing notes the files of a folder that hold a text.
class SevenZipRecorder
{
public:
    explicit SevenZipRecorder(int sleepBeforePacking = 0, const QString &watched = QString(),
                              const QByteArray &text = QByteArray())
    {
        const QString script = m_folder.filePath(QStringLiteral("7zz"));
        QFile file(script);
        if (!m_folder.isValid() || !file.open(QIODevice::WriteOnly))
            return;
        QByteArray packing = "sleep " + QByteArray::number(sleepBeforePacking);
        if (!watched.isEmpty()) {
            packing += "; grep -rlF -- '" + text + "' '" + watched.toUtf8() + "' >> '"
                       + leakLog().toUtf8() + "'";
        }
        file.write("#!/bin/sh\n{ printf '%s\\n' \"$@\"; env; } >> '" + log().toUtf8()
                   + "'\nif [ \"$1\" = a ]; then " + packing
                   + "; fi\nexec /usr/bin/7zz \"$@\"\n");
        file.close();
        m_previous = SevenZipProcess::Program;
        if (QFile::setPermissions(script, QFile::ReadOwner | QFile::ExeOwner))
            SevenZipProcess::Program = script;
    }
    ~SevenZipRecorder() { SevenZipProcess::Program = m_previous; }

    // Holds the script, which names the text it looks for.
    QString folder() const { return m_folder.path(); }
    QString log() const { return m_folder.filePath(QStringLiteral("runs.log")); }
    QString leakLog() const { return m_folder.filePath(QStringLiteral("leaks.log")); }
    QByteArray leaks() const
    {
        QFile file(leakLog());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    QByteArray runs() const
    {
        QFile file(log());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

private:
    QTemporaryDir m_folder;
    QString m_previous = QStringLiteral("7zz");
};

} // namespace

// Secure downloads: the body travels in memory and is stored only inside a
// password-protected 7z archive, read back here with the real 7-Zip program.
class TestQuillonSecureDownload : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void archiveHoldsTheDownload_data();
    void archiveHoldsTheDownload();
    void emptyPasswordRefusedBeforeBusy();
    void navigationDuringArchivingLeavesNoArchive();

private:
    // The temporary folder of this run and its children: a capture of another
    // test's loopback traffic, written to the shared one, may hold the marker.
    QTemporaryDir m_ownTemp;
};

void TestQuillonSecureDownload::initTestCase()
{
    if (RamStorage::system().locate().isEmpty())
        QSKIP("secure downloads need RAM-backed storage, and this machine has none");
    QVERIFY(m_ownTemp.isValid());
    qputenv("TMPDIR", QFile::encodeName(m_ownTemp.path()));
}

void TestQuillonSecureDownload::archiveHoldsTheDownload_data()
{
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<QString>("entry");
    QTest::newRow("plain name") << QByteArray("report.pdf") << QStringLiteral("report.pdf");
    // Escaped for the quoted string of Content-Disposition.
    QTest::newRow("parent steps with backslashes")
        << QByteArray("..\\\\..\\\\evil.txt") << QStringLiteral("evil.txt");
    QTest::newRow("two dots") << QByteArray("..") << QStringLiteral("download");
}

// "<stem>.7z": without the password 7-Zip shows nothing of it, with the
// password one entry of the suggested name and the server's bytes. The
// content never lies on a persistent disk, the password in no environment,
// command line or log.
void TestQuillonSecureDownload::archiveHoldsTheDownload()
{
    QFETCH(QByteArray, name);
    QFETCH(QString, entry);

    const QDateTime start = QDateTime::currentDateTime().addSecs(-1);
    LogCapture log;
    const QByteArray marker = "plain-marker-" + QUuid::createUuid().toByteArray(QUuid::Id128);
    DownloadScene scene(secureEnvironment(Password));
    QVERIFY(scene.isValid());
    // The plain content would lie on disk while 7-Zip packs it: looked for then.
    SevenZipRecorder recorder(0, scene.session().fixture().home(), marker);
    QVERIFY(!QProcessEnvironment::systemEnvironment().contains(PasswordVariable));
    QByteArray body;
    for (int i = 0; i < 2000; ++i)
        body += marker + QByteArray::number(i);
    LocalHttpServer::Response slowly;
    slowly.chunkBytes = 8192;
    slowly.chunkDelayMs = 40;
    const QUrl url = scene.offer("/files/secret", body, name, slowly);

    // Looks for the content while the download runs, and once more after.
    const QString home = scene.session().fixture().home();
    QStringList leaks;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, &watch,
                     [&] { leaks << filesHolding(home, marker, start); });
    watch.start(150);
    scene.click(url);
    QVERIFY(scene.waitForReleases(1));
    watch.stop();
    leaks << filesHolding(home, marker, start);
    for (const QString &file : filesHolding(QDir::tempPath(), marker, start)) {
        if (!file.startsWith(recorder.folder() + QLatin1Char('/')))
            leaks << file;
    }
    QVERIFY2(leaks.isEmpty(), qPrintable(leaks.join(u'\n')));
    QVERIFY2(recorder.leaks().isEmpty(), recorder.leaks().constData());

    const QString evidenceId = scene.evidenceId();
    const QString unpacked = scene.session().unpackEvidence(evidenceId);
    QVERIFY2(!unpacked.isEmpty(), "the evidence was not finalised");
    const QString archive = DownloadScene::stemmedFileIn(unpacked);
    QVERIFY2(archive.endsWith(QStringLiteral(".7z")),
             qPrintable(CaptureSession::filesBelow(unpacked).join(u' ')));
    const QString archiveName = QFileInfo(archive).fileName();
    const QJsonObject information = DownloadScene::fileInformation(archive + "-summary.json");
    QCOMPARE(information.value("Original File Name").toString(), entry);
    QCOMPARE(information.value("Download Timestamp").toString(), archiveName.left(21));
    QCOMPARE(information.value("Secure Archive Name").toString(), archiveName);

    const SevenZipRun blind = sevenZip({"l", "-slt", "-p", "--", archive}, QString());
    QVERIFY(blind.exitCode != 0);
    QVERIFY(!blind.output.contains("Path = " + entry.toUtf8()));
    QVERIFY(!blind.output.contains(marker));
    const SevenZipRun listing = sevenZip({"l", "-slt", "--", archive}, Password);
    QCOMPARE(listing.exitCode, 0);
    QCOMPARE(listing.output.count("\nPath = "), 2); // the archive and its one entry
    QVERIFY(listing.output.contains("\nPath = " + entry.toUtf8() + '\n'));
    const SevenZipRun extracted = sevenZip({"x", "-so", "--", archive}, Password);
    QCOMPARE(extracted.exitCode, 0);
    QCOMPARE(extracted.output, body);

    QVERIFY(!recorder.runs().isEmpty());
    QVERIFY(!recorder.runs().contains(Password.toUtf8()));
    for (const QString &message : log.messages())
        QVERIFY2(!message.contains(Password), qPrintable(message));
    QVERIFY(!QProcessEnvironment::systemEnvironment().contains(PasswordVariable));
    QVERIFY(QDir(scene.session().fixture().storage()->TempDirectory())
                .entryList({QStringLiteral("secure-download-*")}, QDir::AllEntries)
                .isEmpty());
}

// No password: refused before the window turns busy, no evidence made.
void TestQuillonSecureDownload::emptyPasswordRefusedBeforeBusy()
{
    LogCapture log;
    DownloadScene scene(secureEnvironment(QString()));
    QVERIFY(scene.isValid());
    QSignalSpy busy(scene.quillon(), &Quillon::isBusyChanged);
    const QStringList evidences = QDir(scene.session().evidenceDirectory()).entryList();
    const QStringList rowsBefore = scene.session().custodyRows();
    const QUrl url = scene.offer("/files/refused.bin", "refused", "refused.bin");

    scene.click(url);
    const QString refused = QStringLiteral(
        "Secure download refused: missing password, archive storage or memory transport");
    QVERIFY(CaptureSession::waitFor([&] { return !log.messagesContaining(refused).isEmpty(); },
                                    30000));
    CaptureSession::waitFor([] { return false; }, 500);
    QCOMPARE(busy.size(), 0);
    QVERIFY(scene.session().fixture().session()->evidenceId().isEmpty());
    QCOMPARE(QDir(scene.session().evidenceDirectory()).entryList(), evidences);
    QCOMPARE(scene.session().custodyRows(), rowsBefore);
}

// The page moves on while the archive is being written: the writing stops,
// nothing is published, and the temporary archive goes with its folder.
void TestQuillonSecureDownload::navigationDuringArchivingLeavesNoArchive()
{
    LogCapture log;
    SevenZipRecorder recorder(2);
    DownloadScene scene(secureEnvironment(Password));
    QVERIFY(scene.isValid());
    const QUrl url = scene.offer("/files/archived.bin", QByteArray(200000, 'z'), "archived.bin");

    scene.click(url);
    const QString archiving = QStringLiteral("Secure download memory transfer completed");
    QVERIFY(CaptureSession::waitFor([&] { return !log.messagesContaining(archiving).isEmpty(); },
                                    60000));
    const QString evidenceId = scene.evidenceId();
    scene.session().left()->setUrl(scene.session().servePage("/moved.html", "<p>moved</p>"));
    QVERIFY(scene.waitForReleases(1));
    QVERIFY(!log.messagesContaining(QStringLiteral("download_failed \"document_changed\""))
                 .isEmpty());
    const QString temp = scene.session().fixture().storage()->TempDirectory();
    QVERIFY(CaptureSession::waitFor(
        [&] {
            return QDir(temp).entryList({QStringLiteral("secure-download-*")}, QDir::AllEntries)
                .isEmpty();
        },
        30000));
    QCOMPARE(scene.evidenceEntries(evidenceId), QStringList());
    QCOMPARE(scene.evidenceRows(evidenceId), 0);
    QVERIFY(CaptureSession::filesBelow(scene.session().fixture().home())
                .filter(QRegularExpression(QStringLiteral("(secure|UTC)\\.7z$")))
                .isEmpty());
}

QTEST_MAIN(TestQuillonSecureDownload)
#include "tst_quillonsecuredownload.moc"
