/*
 * Measures package variants in a "bench" folder and checks the record that comes back.
 * measurePackageCompression() derives the output path from folder and variant name, compresses the
 * inputs, notes sizes, time and status, and removes the archive again. The cases follow a good
 * run, failed compressions and an output path that cannot be cleared. init() supplies the bench
 * folder and the program name, and the measurements depend on both.
 */
#include "evidence/output/packagecompressionmeasurement.h"
#include "archive/bit7zwrapper.h"
#include "sevenzip/sevenzipprocess.h"
#include "testfiles.h"

#include <QDir>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

// Measuring a package variant with the real 7-Zip program.
class TestPackageCompressionMeasurement : public QObject
{
    Q_OBJECT

private slots:
    void init();

    void defaults();
    void measuresAndRemovesOutput();
    void failedCompression_data();
    void failedCompression();
    void outputThatCannotBeRemoved();

private:
    QString path(const QString &name) const { return m_dir->filePath(name); }

    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestPackageCompressionMeasurement::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    QVERIFY(QDir().mkpath(path("bench")));
    // The name is shared by the whole process, and the cases need a 7-Zip program that can be
    // started as 7zz.
    SevenZipProcess::Program = "7zz";
}

void TestPackageCompressionMeasurement::defaults()
{
    const PackageCompressionMeasurement measurement;
    QCOMPARE(measurement.status, "not_attempted");
    QCOMPARE(measurement.sequenceIndex, -1);
    // With no output written yet there is nothing left over, so the flag starts as true and turns
    // false when something stays behind.
    QVERIFY(measurement.temporaryOutputRemoved);
    QVERIFY(!measurement.attempted && !measurement.success);
}

void TestPackageCompressionMeasurement::measuresAndRemovesOutput()
{
    // The two real files give 1000 + 24 = 1024 input bytes; the missing one still counts as an
    // input, making three, but adds no bytes.
    const QStringList files{writeTestFile(*m_dir, "a.eml", QByteArray(1000, 'a')),
                            writeTestFile(*m_dir, "b.tsr", QByteArray(24, 'b')),
                            path("missing.json")};
    Bit7zWrapper archiver("test");
    const PackageCompressionMeasurement measurement =
        measurePackageCompression(&archiver, path("bench"), "without_freetsa", files);
    QCOMPARE(measurement.variantName, "without_freetsa");
    QCOMPARE(measurement.temporaryOutputPath, path("bench/without_freetsa.zip"));
    QCOMPARE(measurement.inputFileCount, 3);
    QCOMPARE(measurement.inputBytes, 1024);
    QVERIFY(measurement.attempted);
    // 7-Zip refuses a missing input, so this variant fails without an archive.
    QVERIFY(!measurement.compressionSucceeded);
    QCOMPARE(measurement.status, "compression_failed");

    // mid(0, 2) drops the missing file, and the same archiver is used again, so an earlier failure
    // must not spoil the next measurement.
    const PackageCompressionMeasurement present = measurePackageCompression(
        &archiver, path("bench"), "all_features", files.mid(0, 2));
    QCOMPARE(present.status, "success");
    QVERIFY(present.compressionSucceeded && present.success);
    // Both inputs are one repeated byte and would shrink to far less, so an archive larger than
    // 1024 bytes means the members are stored uncompressed.
    QVERIFY(present.outputBytes > 1024);
    QVERIFY(present.elapsedNs > 0);
    QVERIFY(present.temporaryOutputRemoved);
    QCOMPARE(QDir(path("bench")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
             QStringList());
    // Measuring does not number the variant; the index keeps its default of -1.
    QCOMPARE(present.sequenceIndex, -1);
}

void TestPackageCompressionMeasurement::failedCompression_data()
{
    QTest::addColumn<QStringList>("files");
    QTest::newRow("no files") << QStringList();
    // A folder counts as one input of 0 bytes, so both rows expect the same byte total.
    QTest::newRow("folder as input") << QStringList{QDir::tempPath()};
}

void TestPackageCompressionMeasurement::failedCompression()
{
    QFETCH(QStringList, files);
    Bit7zWrapper archiver("test");
    const PackageCompressionMeasurement measurement =
        measurePackageCompression(&archiver, path("bench"), "without_both", files);
    QVERIFY(measurement.attempted);
    QCOMPARE(measurement.inputFileCount, files.size());
    QCOMPARE(measurement.inputBytes, 0);
    QCOMPARE(measurement.status, "compression_failed");
    QVERIFY(!measurement.success);
    QCOMPARE(measurement.outputBytes, 0);
    // True here means that nothing remains at the output path, not that a file was deleted.
    QVERIFY(measurement.temporaryOutputRemoved);
    QVERIFY(!QFileInfo::exists(measurement.temporaryOutputPath));
}

// A folder in the way cannot be compressed into nor removed as a file; the
// measurement says so and leaves the folder and its content alone.
void TestPackageCompressionMeasurement::outputThatCannotBeRemoved()
{
    // The folder takes the exact path the variant "all_features" would be written to.
    QVERIFY(QDir().mkpath(path("bench/all_features.zip")));
    const QString inside = writeTestFile(*m_dir, "bench/all_features.zip/keep", "kept");
    Bit7zWrapper archiver("test");
    const PackageCompressionMeasurement measurement = measurePackageCompression(
        &archiver, path("bench"), "all_features", {writeTestFile(*m_dir, "a", "a")});
    QCOMPARE(measurement.status, "compression_failed");
    QCOMPARE(measurement.outputBytes, 0);
    QVERIFY(!measurement.temporaryOutputRemoved);
    QCOMPARE(readFile(inside), QByteArray("kept"));
}

QTEST_GUILESS_MAIN(TestPackageCompressionMeasurement)
#include "tst_packagecompressionmeasurement.moc"
