/*
 * Kills a process while it attaches a large file, at twenty random moments, and checks what the
 * case holds after each kill. The same executable plays both parts: main first lets runAttachChild
 * look at the arguments, and the test starts its own program with the switch to get the child. One
 * complete run gives the time span, then each round kills a child, inspects the case, attaches a
 * small file and clears up. A round relies on the one before it having left the case empty.
 */
#include "cases/casefiles/casefilestore.h"

#include "casefilesfixture.h"
#include "killdriver.h"
#include "testfiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QTest>

namespace {

const char ChildSwitch[] = "--attach-child";
constexpr int Kills = 20;
constexpr qint64 SourceMiB = 200;

// In the child run (arguments: program, switch, case folder, source)
// attaches the source and returns 0 on success; -1 in any other run.
int runAttachChild(int argc, char *argv[])
{
    // A result of -1 sends main on to the tests, while 0 and 1 are exit codes of the child, so the
    // two ranges must not overlap.
    if (argc != 4 || qstrcmp(argv[1], ChildSwitch) != 0)
        return -1;
    QCoreApplication app(argc, argv);
    // The empty last member means no receipt callback. The exit code follows success alone, so a
    // warning would not count as a failure.
    const CaseFileStore::Context context{QString::fromLocal8Bit(argv[2]), QStringLiteral("C-1"),
                                         QStringLiteral("Ada Investigator"), {}};
    const CaseFileStore::Result result = CaseFileStore::addFile(
        context, QUrl::fromLocalFile(QString::fromLocal8Bit(argv[3])), {}, false, {});
    return result.success ? 0 : 1;
}

void removeStagingFolders(const QString &root)
{
    // The names begin with a dot, so without QDir::Hidden the listing would skip them and nothing
    // would be removed.
    for (const QString &name : QDir(root).entryList({QStringLiteral(".case-file-stage-*")},
                                                    QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot))
        QDir(root + QLatin1Char('/') + name).removeRecursively();
}

} // namespace

class TestCaseFileAttachKill : public QObject
{
    Q_OBJECT

private slots:
    void killedRunLeavesARecoverableCase();
};

// Whatever moment the attaching process dies at, the case holds nothing of
// it, a complete entry, or a lone summary that lists as not available and
// keeps its name taken until removed; the next attach takes the lock over.
void TestCaseFileAttachKill::killedRunLeavesARecoverableCase()
{
    CaseFilesFixture fixture;
    const QString source = fixture.root() + QStringLiteral("/sources/big.bin");
    {
        QVERIFY(putFile(source, {}));
        // The inner block closes the file before the child starts, so no bytes are left in its
        // write buffer.
        QFile file(source);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QByteArray block(1048576, Qt::Uninitialized);
        for (qint64 mib = 0; mib < SourceMiB; ++mib) {
            // The fill overwrites the uninitialized block before it is written. Letters repeat
            // after 26 blocks: block 0 holds 'a', block 25 'z', block 26 'a' again.
            block.fill(char('a' + mib % 26));
            QCOMPARE(file.write(block), block.size());
        }
    }
    // Three arguments after the program name make the argc of 4 that runAttachChild asks for.
    const ChildCommand command{QCoreApplication::applicationFilePath(),
                               {QString::fromLatin1(ChildSwitch), fixture.caseFolder(), source}};
    // One whole run tells the span the kill moments are spread over.
    QElapsedTimer whole;
    whole.start();
    const KilledRun complete = runAndKillAfter(command, command.timeoutMs);
    // At least 1, so that the range for the random delay is not empty.
    const int span = int(qMax<qint64>(whole.elapsed(), 1));
    QVERIFY2(complete.finished && complete.exitCode == 0, complete.output.right(2000).constData());
    QVERIFY(CaseFileStore::removeFile(fixture.context(), QStringLiteral("big.bin")).success);

    const quint32 seed = qEnvironmentVariableIsSet("CASE_FILES_KILL_SEED")
                             ? quint32(qEnvironmentVariableIntValue("CASE_FILES_KILL_SEED"))
                             : QRandomGenerator::global()->generate();
    qInfo("kill moments from seed %u over %d ms", seed, span);
    QRandomGenerator moments(seed);
    for (int kill = 0; kill < Kills; ++kill) {
        // The upper bound is excluded: a span of 800 gives delays from 0 to 799 ms. The child may
        // still finish first when it runs faster than the measured one.
        const int delay = int(moments.bounded(span));
        const KilledRun run = runAndKillAfter(command, delay);
        QVERIFY(!run.timedOut);
        const QStringList entries = fixture.entries();
        const QVariantList records = CaseFileStore::listFiles(fixture.context(), nullptr);
        const QString at = QStringLiteral("after %1 ms: %2").arg(delay).arg(entries.join(u' '));
        // The comparison depends on order: '-' sorts before '.', so the summary comes before the
        // archive.
        if (entries == QStringList{QStringLiteral("big.bin-summary.json"), QStringLiteral("big.bin.zip")}) {
            QVERIFY2(records.first().toMap().value(QStringLiteral("available")).toBool(), qPrintable(at));
        } else if (entries == QStringList{QStringLiteral("big.bin-summary.json")}) {
            QVERIFY2(!records.first().toMap().value(QStringLiteral("available")).toBool(), qPrintable(at));
            QVERIFY2(CaseFileStore::addFile(fixture.context(), QUrl::fromLocalFile(source), {}, false, {})
                         .error.startsWith(QStringLiteral("A case file with this name already exists")),
                     qPrintable(at));
        } else {
            // Any other content, such as an archive without its summary, fails here. An empty case
            // is accepted only when the child did not finish.
            QVERIFY2(entries.isEmpty() && !run.finished, qPrintable(at));
        }
        // A different name keeps a leftover big.bin entry from being the reason for a refusal.
        const QString next = fixture.root() + QStringLiteral("/sources/next.txt");
        QVERIFY(putFile(next, QByteArray::number(kill)));
        const CaseFileStore::Result attached =
            CaseFileStore::addFile(fixture.context(), QUrl::fromLocalFile(next), {}, false, {});
        QVERIFY2(attached.success, qPrintable(at + QLatin1Char(' ') + attached.error));
        QVERIFY(CaseFileStore::removeFile(fixture.context(), QStringLiteral("next.txt")).success);
        // The list was taken before next.txt came and went. One removal has to clear a complete
        // entry as well as a lone summary, or the next round would find the name taken.
        if (!entries.isEmpty())
            QVERIFY(CaseFileStore::removeFile(fixture.context(), QStringLiteral("big.bin")).success);
        removeStagingFolders(fixture.root());
    }
}

int main(int argc, char *argv[])
{
    // This comes before the application object below, because the child creates its own and Qt
    // allows one at a time.
    const int child = runAttachChild(argc, argv);
    if (child >= 0)
        return child;
    QCoreApplication app(argc, argv);
    TestCaseFileAttachKill test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_casefileattachkill.moc"
