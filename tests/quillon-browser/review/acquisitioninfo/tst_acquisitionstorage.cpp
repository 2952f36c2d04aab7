#include "review/acquisitioninfo/acquisitioninformationmodel.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QStorageInfo>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

namespace {

constexpr int Generous = 20000;

bool writeFile(const QString &path, qint64 size)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(QByteArray(size, 'x')) == size;
}

// What stat(2) says of a file, as du -b would add it.
qint64 statSize(const QString &path)
{
    struct stat info
    {};
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 ? qint64(info.st_size) : -1;
}

} // namespace

// The storage members of the acquisition information model on real folders.
class TestAcquisitionStorage : public QObject
{
    Q_OBJECT

    QTemporaryDir m_root;

    QString folder(const QString &name) const { return m_root.filePath(name); }

    static QTimer *rescanTimer(AcquisitionInformationModel &model)
    {
        return model.findChild<QTimer *>();
    }

    // Until the model's measurement in flight has applied and armed its timer.
    static bool waitRearmed(AcquisitionInformationModel &model)
    {
        return QTest::qWaitFor([&] { return rescanTimer(model)->isActive(); }, Generous);
    }

private slots:
    void initTestCase() { QVERIFY(m_root.isValid()); }

    // Nested and hidden files count; links to files and folders, inside or outside, do not.
    void measuresARealFolder()
    {
        const QString acquisition = folder("measured");
        const QString outside = folder("outside");
        QVERIFY(writeFile(acquisition + "/top.bin", 1000));
        QVERIFY(writeFile(acquisition + "/.hidden", 17));
        QVERIFY(writeFile(acquisition + "/a/b/c/deep.png", 4096));
        QVERIFY(writeFile(acquisition + "/.cache/inner", 3));
        QVERIFY(writeFile(acquisition + "/empty", 0));
        QVERIFY(writeFile(outside + "/big.bin", 100000));
        QVERIFY(QFile::link(outside + "/big.bin", acquisition + "/link-to-file"));
        QVERIFY(QFile::link(outside, acquisition + "/link-to-folder"));
        QVERIFY(QFile::link(acquisition + "/top.bin", acquisition + "/a/link-inside"));

        qint64 expected = 0;
        for (const char *file :
             {"/top.bin", "/.hidden", "/a/b/c/deep.png", "/.cache/inner", "/empty"})
            expected += statSize(acquisition + file);
        QCOMPARE(expected, qint64(1000 + 17 + 4096 + 3));

        const auto metrics = AcquisitionInformationModel::measureStorage(acquisition);
        QVERIFY(metrics.ready);
        QCOMPARE(metrics.totalBytes, expected);
        QStorageInfo volume(acquisition);
        QVERIFY(metrics.diskSpaceLeftBytes > 0);
        // Free space moves with the other users of the volume: same order only.
        QVERIFY(qAbs(metrics.diskSpaceLeftBytes - volume.bytesAvailable()) < (qint64(1) << 30));
    }

    void measuresNothingWithoutAFolder_data()
    {
        QTest::addColumn<QString>("path");
        QTest::newRow("missing") << folder("never-made");
        QTest::newRow("a file") << folder("plain-file");
        QTest::newRow("empty path") << QString();
    }

    void measuresNothingWithoutAFolder()
    {
        QFETCH(QString, path);
        QVERIFY(writeFile(folder("plain-file"), 10));
        const auto metrics = AcquisitionInformationModel::measureStorage(path);
        QVERIFY(!metrics.ready);
        QCOMPARE(metrics.totalBytes, 0);
        QCOMPARE(metrics.diskSpaceLeftBytes, 0);
    }

    // A folder linked into the tree is walked neither as itself nor through the link.
    void aLinkedAcquisitionFolderIsResolved()
    {
        const QString real = folder("real-acquisition");
        QVERIFY(writeFile(real + "/one", 11));
        QVERIFY(QFile::link(real, folder("acquisition-link")));
        const auto metrics =
            AcquisitionInformationModel::measureStorage(folder("acquisition-link"));
        QVERIFY(metrics.ready);
        QCOMPARE(metrics.totalBytes, 11);
    }

    void aNewModelShowsNothingYet()
    {
        AcquisitionInformationModel model("id", folder("fresh"), QString(), QString());
        QCOMPARE(model.totalBytes(), 0);
        QCOMPARE(model.totalSize(), QStringLiteral("0 B"));
        QCOMPARE(model.diskSpaceLeft(), QStringLiteral("0 B"));
        QVERIFY(!model.storageMetricsReady());
        QCOMPARE(model.rowCount(), 0);
        QCOMPARE(rescanTimer(model)->interval(), AcquisitionInformationModel::StorageRescanMs);
        QVERIFY(!rescanTimer(model)->isActive());
    }

    // The first monitor measures at once; each measurement re-arms the 3000 ms timer
    // until the last monitor leaves; unmatched ends are ignored.
    void monitoringFollowsTheFolder()
    {
        const QString acquisition = folder("monitored");
        QVERIFY(writeFile(acquisition + "/first", 100));
        AcquisitionInformationModel model("id", acquisition, QString(), QString());
        QSignalSpy total(&model, &AcquisitionInformationModel::totalBytesChanged);
        QSignalSpy free(&model, &AcquisitionInformationModel::diskSpaceLeftChanged);
        QSignalSpy ready(&model, &AcquisitionInformationModel::storageMetricsReadyChanged);

        model.endStorageMonitoring();
        QVERIFY(!rescanTimer(model)->isActive());
        QVERIFY(!model.storageMetricsReady());

        model.beginStorageMonitoring();
        model.beginStorageMonitoring();
        QVERIFY(ready.wait(Generous));
        QCOMPARE(ready.count(), 1);
        QCOMPARE(total.count(), 1);
        QCOMPARE(free.count(), 1);
        QCOMPARE(model.totalBytes(), 100);
        QCOMPARE(model.totalSize(), QStringLiteral("100 B"));
        QVERIFY(waitRearmed(model));

        // The next measurement, 3000 ms on, sees the new file.
        QVERIFY(writeFile(acquisition + "/second", 2048));
        QTRY_COMPARE_WITH_TIMEOUT(model.totalBytes(), 2148, Generous);
        QCOMPARE(total.count(), 2);
        QCOMPARE(ready.count(), 1);
        QVERIFY(waitRearmed(model));

        // One of two monitors leaves: the measuring goes on.
        model.endStorageMonitoring();
        QVERIFY(rescanTimer(model)->isActive());
        QVERIFY(writeFile(acquisition + "/third", 1));
        QTRY_COMPARE_WITH_TIMEOUT(model.totalBytes(), 2149, Generous);
        QVERIFY(waitRearmed(model));

        // The last one stops it; a third end changes nothing.
        model.endStorageMonitoring();
        QVERIFY(!rescanTimer(model)->isActive());
        model.endStorageMonitoring();
        model.beginStorageMonitoring();
        QVERIFY(waitRearmed(model));
        model.endStorageMonitoring();
        QVERIFY(!rescanTimer(model)->isActive());
    }

    // An unchanged folder re-measured announces nothing.
    void unchangedFiguresEmitNothing()
    {
        const QString acquisition = folder("unchanged");
        QVERIFY(writeFile(acquisition + "/only", 5));
        AcquisitionInformationModel model("id", acquisition, QString(), QString());
        QSignalSpy ready(&model, &AcquisitionInformationModel::storageMetricsReadyChanged);
        model.refreshStorageMetrics();
        QVERIFY(ready.wait(Generous));
        QSignalSpy total(&model, &AcquisitionInformationModel::totalBytesChanged);
        QSignalSpy free(&model, &AcquisitionInformationModel::diskSpaceLeftChanged);
        const qint64 freeBefore = model.diskSpaceLeftBytes();
        model.beginStorageMonitoring();
        QVERIFY(waitRearmed(model));
        model.endStorageMonitoring();
        QCOMPARE(total.count(), 0);
        QCOMPARE(free.count(), model.diskSpaceLeftBytes() == freeBefore ? 0 : 1);
        QCOMPARE(ready.count(), 1);
    }

    // A folder that is missing, or removed while watched, keeps the last figures.
    void aMissingFolderKeepsTheFigures()
    {
        const QString acquisition = folder("removed");
        AcquisitionInformationModel model("id", acquisition, QString(), QString());
        model.beginStorageMonitoring();
        QVERIFY(waitRearmed(model));
        QVERIFY(!model.storageMetricsReady());
        QCOMPARE(model.totalSize(), QStringLiteral("0 B"));

        QVERIFY(writeFile(acquisition + "/kept", 1536));
        QTRY_VERIFY_WITH_TIMEOUT(model.storageMetricsReady(), Generous);
        QCOMPARE(model.totalSize(), QStringLiteral("1.5 KiB"));
        QVERIFY(waitRearmed(model));
        QSignalSpy total(&model, &AcquisitionInformationModel::totalBytesChanged);

        QVERIFY(QDir(acquisition).removeRecursively());
        // Measured now rather than when the armed timer fires; done once it is armed again.
        model.refreshStorageMetrics();
        QVERIFY(!rescanTimer(model)->isActive());
        QVERIFY(waitRearmed(model));
        QVERIFY(model.storageMetricsReady());
        QCOMPARE(model.totalBytes(), 1536);
        QCOMPARE(total.count(), 0);
        model.endStorageMonitoring();
    }
};

QTEST_GUILESS_MAIN(TestAcquisitionStorage)
#include "tst_acquisitionstorage.moc"
