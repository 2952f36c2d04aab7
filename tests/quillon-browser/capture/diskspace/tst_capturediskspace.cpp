/*
 * Checks the disk space guard in three layers: the reserve arithmetic on bare numbers, the
 * measurement of real temporary folders, and the message box shown when space is short. A snapshot
 * links them, since check() fills one, reserveMet() judges it and prompt() displays it. The prompt
 * tests fill the snapshot by hand, so their figures do not depend on the machine. They also queue
 * an answer before the call, because the box would otherwise wait for a user.
 */
#include "capture/diskspace/capturediskspace.h"

#include "logcapture.h"
#include "messageboxanswerer.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStorageInfo>
#include <QTemporaryDir>
#include <QTest>

#include <limits>

namespace {

// The ceiling at which the reserve saturates. It is about twice LargestSigned, so a saturated
// reserve is beyond what the signed count of available bytes can hold.
constexpr quint64 Largest = std::numeric_limits<quint64>::max();
constexpr qint64 LargestSigned = std::numeric_limits<qint64>::max();
const QString EvidenceId = QStringLiteral("E-20261217-091500000UTC");

// False when the file cannot be opened or fewer bytes are accepted. The file is closed on return,
// so its full size is on disk for the check that follows.
bool writeFile(const QString &path, qint64 bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(QByteArray(bytes, 'x')) == bytes;
}

// A file of that apparent size that takes (almost) no blocks.
bool makeSparseFile(const QString &path, qint64 apparentBytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.resize(apparentBytes);
}

// The JSON of the "ActionAudit" lines of that event.
QList<QJsonObject> auditRecords(const LogCapture &log, const QString &event)
{
    QList<QJsonObject> records;
    for (const QString &message : log.messagesContaining(QStringLiteral("ActionAudit"))) {
        // Parsing starts at the first brace, which drops any text logged before it. A line without
        // valid JSON gives an empty object, whose empty event name matches none of the events
        // asked for.
        const QJsonObject record =
            QJsonDocument::fromJson(message.mid(message.indexOf(QLatin1Char('{'))).toUtf8())
                .object();
        if (record.value(QStringLiteral("event")).toString() == event)
            records.append(record);
    }
    return records;
}

} // namespace

class TestCaptureDiskSpace : public QObject
{
    Q_OBJECT

private slots:
    void reserveIsThreeTimesTheAcquisitionSaturated_data();
    void reserveIsThreeTimesTheAcquisitionSaturated();
    void reserveMetOnlyWhenValidAndEnough_data();
    void reserveMetOnlyWhenValidAndEnough();
    void checkMeasuresTheRealVolume();
    void sparseFileBeyondAThirdOfTheFreeSpaceLeavesTheReserveUnmet();
    void missingVolumeIsInvalid();
    void promptAnswers_data();
    void promptAnswers();
    void promptExplainsAnUncheckedVolume();
};

void TestCaptureDiskSpace::reserveIsThreeTimesTheAcquisitionSaturated_data()
{
    QTest::addColumn<qint64>("acquisitionBytes");
    QTest::addColumn<quint64>("required");
    QTest::newRow("empty") << qint64(0) << quint64(0);
    QTest::newRow("one byte") << qint64(1) << quint64(3);
    // The wide type on the left keeps the product in 64 bits: three times 2^30 is 3221225472, more
    // than a 32-bit int holds.
    QTest::newRow("a gibibyte") << qint64(1) * (1 << 30) << quint64(3) * (1 << 30);
    // Largest is 2^64 - 1, which divides by 3 without remainder, so this is the last size whose
    // triple still fits exactly.
    QTest::newRow("exactly a third of the range") << qint64(Largest / 3) << Largest;
    // Three times this size is 2^64 + 2, which plain unsigned arithmetic would wrap round to 2.
    // The row demands the ceiling instead of that tiny reserve.
    QTest::newRow("one beyond a third") << qint64(Largest / 3 + 1) << Largest;
    QTest::newRow("largest size") << LargestSigned << Largest;
    // A negative size counts as nothing to reserve; converted to unsigned first, it would turn
    // into a huge number.
    QTest::newRow("negative size") << qint64(-7) << quint64(0);
}

void TestCaptureDiskSpace::reserveIsThreeTimesTheAcquisitionSaturated()
{
    QFETCH(qint64, acquisitionBytes);
    QFETCH(quint64, required);
    QCOMPARE(CaptureDiskSpace::requiredReserve(acquisitionBytes), required);
}

void TestCaptureDiskSpace::reserveMetOnlyWhenValidAndEnough_data()
{
    QTest::addColumn<bool>("valid");
    QTest::addColumn<qint64>("available");
    QTest::addColumn<quint64>("required");
    QTest::addColumn<bool>("met");
    // The limit is inclusive: 3000 available bytes meet a reserve of 3000, and the next row fails
    // with 2999.
    QTest::newRow("equal bytes pass") << true << qint64(3000) << quint64(3000) << true;
    QTest::newRow("one byte short") << true << qint64(2999) << quint64(3000) << false;
    QTest::newRow("more") << true << qint64(5000) << quint64(3000) << true;
    QTest::newRow("invalid volume") << false << qint64(5000) << quint64(3000) << false;
    // -1 stands for unknown space and must fail even when nothing is required. Cast to unsigned
    // without a check, it would look like the largest possible amount and pass.
    QTest::newRow("unknown space") << true << qint64(-1) << quint64(0) << false;
    QTest::newRow("saturated reserve") << true << LargestSigned << Largest << false;
    // The counterpart of the unknown row: zero free bytes are a known amount and satisfy a reserve
    // of zero.
    QTest::newRow("nothing needed") << true << qint64(0) << quint64(0) << true;
}

void TestCaptureDiskSpace::reserveMetOnlyWhenValidAndEnough()
{
    QFETCH(bool, valid);
    QFETCH(qint64, available);
    QFETCH(quint64, required);
    QFETCH(bool, met);
    CaptureDiskSpace::Snapshot snapshot;
    snapshot.valid = valid;
    snapshot.availableBytes = available;
    snapshot.requiredBytes = required;
    QCOMPARE(snapshot.reserveMet(), met);
}

void TestCaptureDiskSpace::checkMeasuresTheRealVolume()
{
    QTemporaryDir acquisition;
    QVERIFY(acquisition.isValid());
    // The second file lies two folders down, so the total is right only if the check descends into
    // subfolders.
    QVERIFY(QDir(acquisition.path()).mkpath(QStringLiteral("Evidence/E-1")));
    QVERIFY(writeFile(acquisition.filePath(QStringLiteral("acquisition.db")), 1000));
    QVERIFY(writeFile(acquisition.filePath(QStringLiteral("Evidence/E-1/shot.png")), 234));
    LogCapture log;
    const CaptureDiskSpace::Snapshot snapshot = CaptureDiskSpace::check(acquisition.path());
    QVERIFY(snapshot.valid);
    // 1000 + 234 bytes make 1234, and three times that is the 3702 expected in the log line below.
    QCOMPARE(snapshot.requiredBytes, quint64(3 * 1234));
    QStorageInfo volume(acquisition.path());
    // Other processes write too: the free space is the volume's, give or take.
    QVERIFY(snapshot.availableBytes > 0);
    // The shift binds tighter than the comparison, so the two readings may differ by less than
    // 2^30 bytes, one GiB, in either direction.
    QVERIFY(qAbs(snapshot.availableBytes - volume.bytesAvailable()) < qint64(1) << 30);
    const QStringList lines = log.messagesContaining(QStringLiteral("Capture disk space check"));
    QCOMPARE(lines.size(), 1);
    QVERIFY2(lines.constFirst().contains(QStringLiteral("requiredBytes 3702 valid true")),
             qPrintable(lines.constFirst()));
}

void TestCaptureDiskSpace::sparseFileBeyondAThirdOfTheFreeSpaceLeavesTheReserveUnmet()
{
    QTemporaryDir acquisition;
    QVERIFY(acquisition.isValid());
    const QString sparse = acquisition.filePath(QStringLiteral("large.bin"));
    // With 300 GiB free, for example, the file below gets 100 GiB + 64 MiB, and the reserve
    // becomes 300 GiB + 192 MiB. Those 192 MiB are the margin for changes in free space between
    // this reading and the check.
    const qint64 free = QStorageInfo(acquisition.path()).bytesAvailable();
    QVERIFY(free > 0);
    // The apparent size counts: three times it exceeds what is free.
    QVERIFY(makeSparseFile(sparse, free / 3 + (qint64(64) << 20)));
    const CaptureDiskSpace::Snapshot full = CaptureDiskSpace::check(acquisition.path());
    // Checked first, because an invalid snapshot leaves the reserve unmet too and would hide
    // whether the sizes decided it.
    QVERIFY(full.valid);
    QVERIFY(full.requiredBytes > quint64(full.availableBytes));
    QVERIFY(!full.reserveMet());

    QVERIFY(QFile::remove(sparse));
    // The folder is empty again, so the reserve drops to 0. The same volume now passes, which pins
    // the earlier failure on the file.
    QVERIFY(CaptureDiskSpace::check(acquisition.path()).reserveMet());
}

void TestCaptureDiskSpace::missingVolumeIsInvalid()
{
    QTemporaryDir parent;
    // The parent exists but the path below it was not created. The result must be invalid, not a
    // measurement of the volume that holds the parent.
    const CaptureDiskSpace::Snapshot snapshot =
        CaptureDiskSpace::check(parent.filePath(QStringLiteral("unplugged/acquisition")));
    QVERIFY(!snapshot.valid);
    QVERIFY(!snapshot.reserveMet());
}

void TestCaptureDiskSpace::promptAnswers_data()
{
    QTest::addColumn<int>("answer"); // 0 Retry, 1 Close, 2 the window's close button
    // The choice travels as an int, so the enum needs no registration as a test data type.
    QTest::addColumn<int>("choice");
    QTest::addColumn<QString>("audited");
    QTest::newRow("retry") << 0 << int(CaptureDiskSpace::Retry) << QStringLiteral("retry");
    QTest::newRow("close") << 1 << int(CaptureDiskSpace::Close) << QStringLiteral("close");
    // Dismissing the box without a button must end like Close, in the returned value and in the
    // audit record alike.
    QTest::newRow("window close button")
        << 2 << int(CaptureDiskSpace::Close) << QStringLiteral("close");
}

void TestCaptureDiskSpace::promptAnswers()
{
    QFETCH(int, answer);
    QFETCH(int, choice);
    QFETCH(QString, audited);
    // The answer column is an index into this list, so its order must match the 0, 1, 2 of the
    // data rows.
    const QList<MessageBoxAnswerer::Answer> answers = {
        MessageBoxAnswerer::press(QMessageBox::Retry),
        MessageBoxAnswerer::press(QMessageBox::Close), MessageBoxAnswerer::closeWindow()};
    // Must exist before prompt() is called, since the call returns only once the box has been
    // answered.
    MessageBoxAnswerer answerer({answers.at(answer)});
    LogCapture log;
    CaptureDiskSpace::Snapshot snapshot;
    snapshot.valid = true;
    snapshot.availableBytes = qint64(3) << 29; // 1.5 GiB
    // 9 * 2^30 bytes, shown as 9.00 GiB; the available 3 * 2^29 bytes are 1610612736, shown as
    // 1.50 GiB.
    snapshot.requiredBytes = quint64(9) << 30;
    const QString folder = QStringLiteral("/media/case/A-1");
    QCOMPARE(int(CaptureDiskSpace::prompt(snapshot, EvidenceId, folder, nullptr)), choice);

    QCOMPARE(answerer.shown().size(), 1);
    const MessageBoxAnswerer::Shown &box = answerer.shown().constFirst();
    QCOMPARE(box.title, QStringLiteral("Insufficient disk space"));
    QCOMPARE(box.text, QStringLiteral("Autoscroll is paused. Free disk space, then select Retry to "
                                      "continue. Close stops the current evidence and closes the "
                                      "acquisition, preserving the files already captured."));
    QCOMPARE(box.informativeText,
             QStringLiteral("Available: 1.50 GiB\nRequired reserve: 9.00 GiB\nLocation: ")
                 + folder);
    QCOMPARE(box.icon, QMessageBox::Warning);
    // Plain text keeps characters such as < or & in a folder name from being read as markup.
    QCOMPARE(box.textFormat, Qt::PlainText);
    QCOMPARE(box.modality, Qt::ApplicationModal);
    QCOMPARE(box.buttons, QMessageBox::Retry | QMessageBox::Close);
    // Return retries and Escape closes; the escape button is also what the window's close button
    // maps to.
    QCOMPARE(box.defaultStandardButton, QMessageBox::Retry);
    QCOMPARE(box.escapeStandardButton, QMessageBox::Close);

    // The prompt and the choice are separate audit events. Each must occur once and carry the
    // evidence id, so question and answer can be matched later.
    const QList<QJsonObject> prompts =
        auditRecords(log, QStringLiteral("capture_disk_space_prompt"));
    QCOMPARE(prompts.size(), 1);
    QCOMPARE(prompts.constFirst().value(QStringLiteral("evidenceId")).toString(), EvidenceId);
    QCOMPARE(prompts.constFirst().value(QStringLiteral("availableBytes")).toInteger(),
             snapshot.availableBytes);
    // JSON integers are read back as signed 64-bit values, hence the cast; 9 GiB is far within
    // that range.
    QCOMPARE(prompts.constFirst().value(QStringLiteral("requiredBytes")).toInteger(),
             qint64(snapshot.requiredBytes));
    QCOMPARE(prompts.constFirst().value(QStringLiteral("valid")).toBool(), true);
    const QList<QJsonObject> choices =
        auditRecords(log, QStringLiteral("capture_disk_space_choice"));
    QCOMPARE(choices.size(), 1);
    QCOMPARE(choices.constFirst().value(QStringLiteral("choice")).toString(), audited);
    QCOMPARE(choices.constFirst().value(QStringLiteral("evidenceId")).toString(), EvidenceId);
}

void TestCaptureDiskSpace::promptExplainsAnUncheckedVolume()
{
    MessageBoxAnswerer answerer({MessageBoxAnswerer::press(QMessageBox::Retry)});
    CaptureDiskSpace::Snapshot unplugged; // invalid
    // A figure is set although the snapshot is invalid, to show that the text leaves it out: the
    // expected message holds no byte counts.
    unplugged.availableBytes = 1 << 20;
    QCOMPARE(CaptureDiskSpace::prompt(unplugged, EvidenceId, QStringLiteral("/gone"), nullptr),
             CaptureDiskSpace::Retry);
    QCOMPARE(answerer.shown().size(), 1);
    QCOMPARE(answerer.shown().constFirst().informativeText,
             QStringLiteral("Disk space could not be checked. Reconnect the acquisition drive "
                            "and select Retry, or Close to end the acquisition."));
}

// The message boxes need a widgets application, which this macro creates when the test is built
// with the widgets module.
QTEST_MAIN(TestCaptureDiskSpace)

#include "tst_capturediskspace.moc"
