// A mail acquisition's download of 2,000 marked messages (about 40 MiB, one
// of them with a 20 MiB attachment) by the real mail controller in a browser
// session with the real evidence recorder, from a Dovecot server of the
// bench's own over IMAPS, beside mbsync copying the same folder to a Maildir
// over the same TLS in the same run. Also the mail layer's fetches alone (the
// transfer without files or evidence). Peak resident growth of each step of
// this process, the download's peak growth also when its first 500 messages
// are sealed, and how much more stays resident after the download. Targets:
// the download at most 15x mbsync's time, its peak growth after all messages
// at most 1.25x the one after 500. Exit code 0 when every message was
// downloaded (and 1 when a target is missed).
//
// bench_maildownload [messages]

#include "benchtools.h"

#include "acquisitionkinds/mailcontroller.h"
#include "controller/quillon.h"
#include "mailtransport/imapmailbox.h"
#include "process/startup/configuration.h"
#include "traffic/interception/tableviewmodel.h"

#include "foundation/systemvars.h"
#include "sevenzip/sevenzipprocess.h"

#include "custodyrows.h"
#include "dovecotserver.h"
#include "enginetestsupport.h"
#include "localhttpserver.h"
#include "peakresident.h"
#include "quillonfixture.h"
#include "signalwait.h"
#include "testfiles.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QProcess>
#include <QTemporaryDir>

#include <malloc.h>
#include <memory>

namespace {

constexpr int DefaultMessages = 2000;
constexpr qsizetype AttachmentBytes = 20 * 1024 * 1024;
constexpr double TargetRatio = 15;
constexpr double TargetMemoryRatio = 1.25;
constexpr int EarlyMessages = 500;
const QString Folder = QStringLiteral("Bench");

QByteArray crlf(QByteArray text)
{
    return text.replace("\n", "\r\n");
}

QByteArray headers(int index, const QDateTime &date, const QByteArray &contentType)
{
    return "From: sender" + QByteArray::number(index % 37) + "@example.org\n"
           "To: investigator@example.org, archive@example.org\n"
           "Subject: Bench message " + QByteArray::number(index) + "\n"
           "Date: " + QLocale::c().toString(date, QStringLiteral("ddd, dd MMM yyyy HH:mm:ss")).toLatin1()
           + " +0000\n"
           "Message-ID: <bench-" + QByteArray::number(index) + "@example.org>\n"
           "MIME-Version: 1.0\nContent-Type: " + contentType + "\n\n";
}

// About 10 KiB: a text part and an HTML part of the same words.
QByteArray smallMessage(int index, const QDateTime &date)
{
    QByteArray words;
    for (int line = 0; words.size() < 4000; ++line)
        words += "Line " + QByteArray::number(line) + " of message " + QByteArray::number(index)
                 + ": the quick brown fox jumps over the lazy dog.\n";
    QByteArray html = "<html><body>";
    for (const QByteArray &line : words.split('\n'))
        html += "<p>" + line + "</p>\n";
    html += "</body></html>\n";
    return crlf(headers(index, date, "multipart/alternative; boundary=\"alt\"")
                + "--alt\nContent-Type: text/plain; charset=utf-8\n\n" + words
                + "--alt\nContent-Type: text/html; charset=utf-8\n\n" + html + "--alt--\n");
}

// A short HTML body and a 20 MiB attachment (base64, as mail carries it).
QByteArray largeMessage(int index, const QDateTime &date)
{
    QByteArray attachment;
    attachment.reserve(AttachmentBytes + AttachmentBytes / 76 + 80);
    const QByteArray line = QByteArray(57, 'z').toBase64();
    while (attachment.size() < AttachmentBytes)
        attachment += line + '\n';
    return crlf(headers(index, date, "multipart/mixed; boundary=\"mix\"")
                + "--mix\nContent-Type: text/html; charset=utf-8\n\n"
                  "<html><body><p>The recording is attached.</p></body></html>\n"
                  "--mix\nContent-Type: application/octet-stream; name=\"recording.bin\"\n"
                  "Content-Transfer-Encoding: base64\n"
                  "Content-Disposition: attachment; filename=\"recording.bin\"\n\n"
                + attachment + "--mix--\n");
}

// The resident size now, with the heap's free memory handed back first, so
// that what stays after a step is memory still in use.
qint64 residentKiB()
{
    malloc_trim(0);
    resetPeakResident();
    return peakResidentKiB();
}

struct Resident
{
    qint64 peakKiB = -1;
    qint64 currentKiB = -1;
};

struct Mailbox
{
    qint64 bytes = 0;
    qint64 largest = 0;
};

bool fillMaildir(Maildir &maildir, int messages, Mailbox *mailbox)
{
    const QDateTime received = QDateTime::currentDateTimeUtc().addSecs(-3600);
    for (int i = 0; i < messages; ++i) {
        const QByteArray bytes = i == messages / 2 ? largeMessage(i, received)
                                                   : smallMessage(i, received);
        if (maildir.add(Folder, bytes, received, false, QStringLiteral("S")).isEmpty())
            return false;
        mailbox->bytes += bytes.size();
        mailbox->largest = qMax<qint64>(mailbox->largest, bytes.size());
    }
    return true;
}

// mbsync pulling the folder into a Maildir of its own: the baseline.
class Mbsync
{
public:
    explicit Mbsync(const DovecotServer &server) : m_server(server) {}

    bool run(double *seconds, int *files)
    {
        const QString root = m_dir.filePath(QStringLiteral("copy%1").arg(++m_runs));
        const QString config = m_dir.filePath(QStringLiteral("mbsyncrc%1").arg(m_runs));
        const QByteArray text =
            "IMAPAccount bench\nHost localhost\nPort "
            + QByteArray::number(m_server.imapsPort()) + "\nUser " + m_server.user().toUtf8()
            + "\nPass " + m_server.password().toUtf8()
            + "\nSSLType IMAPS\nCertificateFile " + m_server.caFile().toUtf8()
            + "\n\nIMAPStore far\nAccount bench\n\nMaildirStore near\nPath " + root.toUtf8()
            + "/\nInbox " + root.toUtf8() + "/INBOX\n\nChannel bench\nFar :far:\nNear :near:\n"
              "Patterns " + Folder.toUtf8() + "\nCreate Near\nSync Pull\nSyncState *\n";
        if (!QDir().mkpath(root) || !writeFile(config, text)
            || !QFile::setPermissions(config, QFile::ReadOwner | QFile::WriteOwner))
            return false;
        QProcess mbsync;
        mbsync.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        QElapsedTimer clock;
        clock.start();
        mbsync.start(QStringLiteral("mbsync"), {QStringLiteral("-q"), QStringLiteral("-c"), config,
                                                QStringLiteral("bench")});
        const bool done = mbsync.waitForFinished(600000) && mbsync.exitStatus() == QProcess::NormalExit
                          && mbsync.exitCode() == 0;
        *seconds = clock.nsecsElapsed() / 1e9;
        *files = 0;
        QDirIterator it(root, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString parent = QFileInfo(it.next()).dir().dirName();
            *files += parent == QLatin1String("cur") || parent == QLatin1String("new") ? 1 : 0;
        }
        return done;
    }

private:
    const DovecotServer &m_server;
    QTemporaryDir m_dir;
    int m_runs = 0;
};

// The mail layer alone: every message of the folder fetched into memory.
bool fetchAll(const DovecotServer &server, int *fetched)
{
    ImapMailbox mailbox;
    const MailAccount account{QStringLiteral("127.0.0.1"), server.imapsPort(), server.user(),
                              server.password(), server.caFile()};
    QList<quint32> uids;
    const QDate today = QDate::currentDate();
    if (!mailbox.connect(account) || !mailbox.search(Folder, today.addDays(-1), today, &uids))
        return false;
    *fetched = 0;
    for (const quint32 uid : std::as_const(uids)) {
        QByteArray bytes;
        if (!mailbox.fetchMessage(Folder, uid, &bytes) || bytes.isEmpty())
            return false;
        ++*fetched;
    }
    mailbox.disconnect();
    return true;
}

// One mail acquisition of the real controller: signs in, lists the range,
// marks every message and downloads them as evidence.
class MailAcquisition
{
public:
    explicit MailAcquisition(const DovecotServer &server)
        : m_fixture(QuillonFixture::Kind::Mail,
                    {{QStringLiteral("NORVA_DO_REALTIME_EVIDENCE_TIMESTAMP"), QStringLiteral("0")}})
    {
        m_fixture.neighbours().useProgram(TestNeighbours::Neighbour::Mail);
        Configuration &configuration = *m_fixture.configuration();
        configuration.mailType = QStringLiteral("IMAP");
        configuration.mailServer = QStringLiteral("127.0.0.1");
        configuration.mailPort = server.imapsPort();
        configuration.mailUser = server.user();
        configuration.mailPassword = server.password();
        configuration.mailCaFile = server.caFile();
    }

    // True when the controller lists the expected number of messages.
    bool list(int expected, double *seconds)
    {
        if (!m_fixture.isValid())
            return false;
        m_controller = m_fixture.open()->mailController();
        if (!m_controller)
            return false;
        QElapsedTimer clock;
        clock.start();
        m_controller->login(QVariant());
        m_controller->search(QVariant());
        *seconds = clock.nsecsElapsed() / 1e9;
        return m_controller->model()->rowCount() == expected;
    }

    // early receives the peak and the current resident size once the first
    // EarlyMessages messages are in hand (the progress text counts them).
    bool download(int expected, Resident *early)
    {
        m_controller->selectAll();
        if (m_controller->selected() != QString::number(expected))
            return false;
        const QString earlyText = QStringLiteral("Downloading Mail %1 from").arg(EarlyMessages);
        const QMetaObject::Connection watch = QObject::connect(
            m_controller.data(), &MailController::progressChanged, m_controller.data(),
            [this, text = earlyText, early] {
                if (early->peakKiB < 0 && m_controller->progress().startsWith(text))
                    *early = {peakResidentKiB(), currentResidentKiB()};
            });
        m_controller->take(QVariant());
        // The download ends when a stop can no longer be asked for.
        const bool ended =
            SignalWait::until(m_controller.data(), &MailController::canStopChanged,
                              [this] { return !m_controller->canStop(); }, 3600000);
        QObject::disconnect(watch);
        return ended && downloaded() == expected;
    }

    int downloaded() const
    {
        return int(custodyRows(m_fixture.databasePath())
                       .filter(QStringLiteral("Mail downloaded"))
                       .size());
    }

private:
    QuillonFixture m_fixture;
    QPointer<MailController> m_controller;
};

} // namespace

int main(int argc, char *argv[])
{
    EngineTestSupport::prepare();
    const auto app = EngineTestSupport::createApplication(argc, argv);
    const int messages = argc > 1 ? qMax(2, QByteArray(argv[1]).toInt()) : DefaultMessages;
    SevenZipProcess::Program = QStringLiteral("7zz");
    LocalHttpServer reportService;
    if (!reportService.listen())
        return 2;
    // The stand-in keeps nothing of what it answered: its memory is not the download's.
    QObject::connect(&reportService, &LocalHttpServer::responseSent, &reportService,
                     [&reportService] {
                         reportService.clearRequests();
                         reportService.clearSentResponses();
                     });
    reportService.setResponse("/evidence", 200, "%PDF-1.4\n%%EOF\n",
                              {{"Content-Type", "application/pdf"}});
    SystemVars::GetInstance()->evidenceReportCreation = reportService.url("/evidence");

    DovecotServer server;
    Mailbox mailbox;
    if (!fillMaildir(server.maildir(), messages, &mailbox) || !server.start()) {
        out() << "no server: " << server.errorString() << '\n';
        return 2;
    }
    out() << messages << " messages, " << mailbox.bytes / 1048576.0 << " MiB, largest "
          << mailbox.largest / 1048576.0 << " MiB\n";

    // The first reading of the folder builds the server's index: not counted.
    Mbsync mbsync(server);
    double warmUp = 0;
    int copied = 0;
    if (!mbsync.run(&warmUp, &copied) || copied != messages) {
        out() << "mbsync failed (" << copied << " files)\n";
        return 2;
    }
    double before = 0;
    mbsync.run(&before, &copied);
    out() << "mbsync: " << before << " s (warm-up " << warmUp << " s)\n";

    bool ok = true;
    int fetched = 0;
    const PeakMeasure layer = measureWithPeak([&] { return fetchAll(server, &fetched); }, &ok);
    out() << "mail layer fetches alone: " << layer.seconds << " s, peak growth "
          << layer.growthMiB << " MiB\n";

    MailAcquisition acquisition(server);
    double listing = 0;
    if (!ok || fetched != messages || !acquisition.list(messages, &listing)) {
        out() << "listing failed\n";
        return 2;
    }
    out() << "controller login and listing: " << listing << " s\n";
    const qint64 residentBefore = residentKiB();
    Resident early;
    const PeakMeasure download =
        measureWithPeak([&] { return acquisition.download(messages, &early); }, &ok);
    const qint64 endKiB = currentResidentKiB();
    const double earlyGrowthMiB = (early.peakKiB - residentBefore) / 1024.0;
    const qint64 retainedMiB = (residentKiB() - residentBefore) / 1024;
    double after = 0;
    mbsync.run(&after, &copied);
    const double baseline = (before + after) / 2;
    out() << "mbsync again: " << after << " s\n"
          << "mail layer: " << layer.seconds / baseline << "x mbsync\n"
          << "controller download with evidence: " << download.seconds << " s ("
          << download.seconds / baseline << "x mbsync), peak growth " << download.growthMiB
          << " MiB (" << download.growthMiB * 1048576.0 / mailbox.largest
          << "x the largest message), " << retainedMiB << " MiB still resident after it, "
          << acquisition.downloaded() << " evidences\n";
    const bool memoryMet =
        early.peakKiB < 0 || download.growthMiB <= TargetMemoryRatio * earlyGrowthMiB;
    if (early.peakKiB >= 0)
        out() << "peak growth after " << EarlyMessages << " messages: " << earlyGrowthMiB
              << " MiB; after all: " << download.growthMiB << " MiB ("
              << download.growthMiB / earlyGrowthMiB << "x)\n"
              << "resident growth (not trimmed) after " << EarlyMessages << " messages: "
              << (early.currentKiB - residentBefore) / 1024.0
              << " MiB; after all: " << (endKiB - residentBefore) / 1024.0 << " MiB\n";
    out().flush();
    server.stop();
    if (!ok)
        return 2;
    return download.seconds <= TargetRatio * baseline && memoryMet ? 0 : 1;
}
