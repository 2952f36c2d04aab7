#include "traffic/interception/acquisitionbodycapturesink.h"
#include "traffic/interception/capturekeys.h"
#include "traffic/interception/capturestate.h"

#include "database/acquisitiondatabase.h"
#include "enginebridge/bodyfetcher.h"

#include "bodycapturedriver.h"
#include "bodystoredatabase.h"
#include "killdriver.h"
#include "testbodies.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QLoggingCategory>
#include <QTemporaryDir>
#include <QTest>

#include <cstring>

// A capture whose whole bodies are committed in groups, killed with SIGKILL
// while it stores burst after burst: every body it reported delivered is in
// the store whole and verified, wherever the kill landed.
class tst_GroupedBodyKill : public QObject
{
    Q_OBJECT

private slots:
    void killedCaptureKeepsEveryDeliveredBody();
};

namespace {

using Store = RequestResponseBodyStore;

const char *const ChildFlag = "--capture-until-killed";
constexpr int BurstBodies = 24;
// Reports seen before the kill: several bursts committed, more in flight.
constexpr int ReportsBeforeKill = 60;

// Sizes from empty to past one chunk: most bodies are held for their group,
// some go on to a second chunk and are stored as they come.
QByteArray bodyOf(quint64 captureId)
{
    const int size = int((captureId * 7919) % 70000);
    QByteArray bytes = TestBodies::pattern(size);
    for (int i = 0; i < bytes.size(); i += 997)
        bytes[i] = char(captureId + i);
    return bytes;
}

ExtendedRequestInfo::Data uploadOf(quint64 captureId)
{
    ExtendedRequestInfo::Data request;
    request.captureId = captureId;
    request.requestId = qint64(captureId);
    request.requestUrl = QUrl(QStringLiteral("https://site.test/%1").arg(captureId));
    return request;
}

Store::BodyKey keyOf(quint64 captureId)
{
    const ExtendedRequestInfo::Data request = uploadOf(captureId);
    return bodyKeyOf(
        BodyCaptureDriver::info(captureId, request.requestId, false, request.requestUrl));
}

void appendLine(QFile &report, const QByteArray &line)
{
    report.write(line + '\n');
    report.flush();
}

// The child: the interceptor's sinks behind the body fetcher's hand-off, as a
// capture runs them, handing over one burst of uploads once the last is delivered.
int runCapture(const QString &reportPath)
{
    QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false\n*.info=false"));
    BodyStoreDatabase store;
    QString error;
    if (!store.open(&error))
        return 2;
    QFile report(reportPath);
    if (!report.open(QIODevice::WriteOnly | QIODevice::Append))
        return 3;
    appendLine(report, "store " + store.storePath().toUtf8());
    const BodyCaptureDriver::State state = BodyCaptureDriver::stateOver(store.database());
    state->groupsWholeBodies = true;
    BodyFetcher fetcher(nullptr);
    fetcher.setSinkFactory([state](quint64 captureId, qint64 requestId, const QUrl &) {
        return std::make_shared<AcquisitionBodyCaptureSink>(state, captureId, requestId);
    });
    fetcher.setSinkSettle([state] { state->settle(); });
    quint64 next = 1;
    int pending = 0;
    const auto burst = [&] {
        for (int i = 0; i < BurstBodies; ++i, ++next) {
            const QByteArray bytes = bodyOf(next);
            fetcher.captureUpload(uploadOf(next), bytes, true);
        }
        pending = BurstBodies;
    };
    QObject::connect(&fetcher, &BodyFetcher::bodyDelivered, &fetcher,
                     [&](quint64 captureId, quint64, bool) {
                         appendLine(report, "delivered " + QByteArray::number(captureId));
                         if (--pending == 0)
                             burst();
                     });
    burst();
    return QCoreApplication::exec();
}

QList<quint64> deliveredIn(const QByteArray &report, QString *storePath)
{
    QList<quint64> delivered;
    for (const QByteArray &line : report.split('\n')) {
        if (line.startsWith("store "))
            *storePath = QString::fromUtf8(line.mid(6));
        else if (line.startsWith("delivered "))
            delivered.append(line.mid(10).toULongLong());
    }
    return delivered;
}

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

void tst_GroupedBodyKill::killedCaptureKeepsEveryDeliveredBody()
{
    QTemporaryDir work;
    QVERIFY(work.isValid());
    QVERIFY(QDir(work.path()).mkpath(QStringLiteral("tmp")));
    const QString reportPath = work.filePath(QStringLiteral("report.txt"));
    ChildCommand command;
    command.program = QCoreApplication::applicationFilePath();
    command.arguments = {QLatin1String(ChildFlag), reportPath};
    // The child's database folder goes with the test's folder.
    command.environment.insert(QStringLiteral("TMPDIR"), work.filePath(QStringLiteral("tmp")));
    const KilledRun run = runAndKillWhen(command, [&] {
        return readAll(reportPath).count("delivered ") >= ReportsBeforeKill;
    });
    QVERIFY2(run.killed, run.output.right(4000).constData());

    QString storePath;
    const QList<quint64> delivered = deliveredIn(readAll(reportPath), &storePath);
    QVERIFY(delivered.size() >= ReportsBeforeKill);
    QVERIFY(QFile::exists(storePath));
    // Prepares this process's Firebird runtime.
    BodyStoreDatabase runtime;
    QString error;
    QVERIFY2(runtime.open(&error), qPrintable(error));
    Store store(storePath, QStringLiteral("SYSDBA"), QString());
    QVERIFY2(store.isReady(), qPrintable(store.lastError()));
    for (const quint64 captureId : delivered) {
        const QByteArray expected = bodyOf(captureId);
        const Store::BodyInfo info = store.bodyInfo(keyOf(captureId)).info;
        const QByteArray where = "body " + QByteArray::number(captureId);
        QVERIFY2(info.state == Store::State::Complete, where.constData());
        QCOMPARE(info.capturedSize, expected.size());
        QCOMPARE(info.sha256, TestBodies::sha256(expected).toHex());
        // The export checks every chunk's digest and the body's.
        const QString out = work.filePath(QStringLiteral("body-%1").arg(captureId));
        QCOMPARE(store.exportBody(keyOf(captureId), out).code, Store::ErrorCode::Ok);
        QCOMPARE(readAll(out), expected);
    }
}

int main(int argc, char **argv)
{
    if (argc == 3 && std::strcmp(argv[1], ChildFlag) == 0) {
        QCoreApplication app(argc, argv);
        return runCapture(QString::fromLocal8Bit(argv[2]));
    }
    QCoreApplication app(argc, argv);
    tst_GroupedBodyKill test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_groupedbodykill.moc"
