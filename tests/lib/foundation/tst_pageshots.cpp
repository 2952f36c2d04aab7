#include "foundation/util.h"

#include "filesizelimit.h"
#include "pdfpages.h"
#include "testfiles.h"

#include <QColor>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>


namespace {

// 100 pixels wide: an A4 page at the writer's resolution holds about 141.5 rows.
constexpr int StripWidth = 100;

QString writeStrip(const QString &path, int height, const QColor &colour = Qt::gray)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QImage image(StripWidth, height, QImage::Format_RGB32);
    image.fill(colour);
    if (!image.save(path, "PNG"))
        qFatal("cannot write fixture %s", qPrintable(path));
    return path;
}

QStringList writeStrips(const QString &folder, int count, int height = 10)
{
    QStringList paths;
    for (int i = 0; i < count; ++i) {
        const QString name =
            QStringLiteral("/shot-Pageshot-%1.png").arg(i, 3, 10, QLatin1Char('0'));
        paths.append(writeStrip(folder + name, height));
    }
    return paths;
}

int pageCount(const QString &pdfPath)
{
    return PdfPages(pdfPath).pageCount();
}

QColor colourAt(const QString &pdfPath, int page, qreal fraction)
{
    return PdfPages(pdfPath).colourAt(page, fraction);
}

// The page-shot files in the order the splitter binds them.
QStringList pathOrder(const QString &folder)
{
    QStringList paths;
    QDirIterator files(folder, {QStringLiteral("*Pageshot*.png")},
                       QDir::Files | QDir::NoSymLinks, QDirIterator::Subdirectories);
    while (files.hasNext())
        paths.append(files.next());
    paths.sort();
    return paths;
}

QStringList stagedLeftovers(const QString &folder)
{
    return QDir(folder).entryList({QStringLiteral("*.incomplete")}, QDir::Files);
}

} // namespace

class TestPageshots : public QObject
{
    Q_OBJECT

private slots:
    void noMatchingImage();
    void batches_data();
    void batches();
    void collectsBelowFolder();
    void pageLayout_data();
    void pageLayout();
    void orderAndContinuation();
    void batchesFollowTheStrips();
    void unreadableImage();
    void unreadableImageAmongBatches();
    void outputFolderNotCreatable();
    void failedRunKeepsEarlierPdf();
    void fullDiskLeavesNoFinishedPdf();
};

void TestPageshots::noMatchingImage()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    writeStrip(dir.filePath("images/plain.png"), 10);
    writeTestFile(dir, "images/shot-Pageshot-1.jpg", "not a png");
    QStringList produced{QStringLiteral("kept")};
    QVERIFY(Util::splitPageshots(dir.filePath("images"), dir.filePath("out/X"), produced));
    QCOMPARE(produced, QStringList{QStringLiteral("kept")});
    QVERIFY(!QFileInfo::exists(dir.filePath("out")));
}

void TestPageshots::batches_data()
{
    QTest::addColumn<int>("images");
    QTest::addColumn<QStringList>("names");
    QTest::newRow("one") << 1 << QStringList{"X-0-1.pdf"};
    QTest::newRow("forty-nine") << 49 << QStringList{"X-0-49.pdf"};
    QTest::newRow("exactly fifty") << 50 << QStringList{"X-0-50.pdf"};
    QTest::newRow("fifty-one") << 51 << QStringList{"X-0-50.pdf", "X-50-51.pdf"};
    QTest::newRow("hundred twenty")
        << 120 << QStringList{"X-0-50.pdf", "X-50-100.pdf", "X-100-120.pdf"};
    QTest::newRow("hundred") << 100 << QStringList{"X-0-50.pdf", "X-50-100.pdf"};
}

void TestPageshots::batches()
{
    QFETCH(int, images);
    QFETCH(QStringList, names);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    writeStrips(dir.filePath("images"), images);
    QStringList produced{QStringLiteral("earlier.pdf")};
    QVERIFY(Util::splitPageshots(dir.filePath("images"), dir.filePath("out/X"), produced));
    QStringList expected{QStringLiteral("earlier.pdf")};
    for (const QString &name : names)
        expected.append(dir.filePath("out/" + name));
    QCOMPARE(produced, expected);
    for (const QString &path : produced.mid(1)) {
        // 10-row strips: 14 fit on a page.
        const int batchSize = QFileInfo(path).baseName().section('-', 2).toInt()
                              - QFileInfo(path).baseName().section('-', 1, 1).toInt();
        QCOMPARE(pageCount(path), (batchSize * 10 + 140) / 141);
    }
    // Nothing else is left beside the finished PDFs.
    QStringList sortedNames = names;
    sortedNames.sort();
    QCOMPARE(QDir(dir.filePath("out")).entryList(QDir::Files, QDir::Name), sortedNames);
}

void TestPageshots::collectsBelowFolder()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString root = dir.filePath("images");
    writeStrip(root + "/top-Pageshot.png", 10);
    writeStrip(root + "/a/b/deep-Pageshot.png", 10);
    writeStrip(root + "/c/upper-PAGESHOT-1.PNG", 10);
    writeStrip(root + "/c/.hidden-Pageshot.png", 10);
    writeStrip(root + "/.hiddenfolder/inner-Pageshot.png", 10);
    writeStrip(root + "/c/other-Screenshot.png", 10);
    writeTestFile(dir, "images/c/text-Pageshot.png.txt", "text");
    QVERIFY(QDir().mkpath(root + "/c/folder-Pageshot.png"));
    writeStrip(dir.filePath("outside/linked-Pageshot.png"), 10);
    QVERIFY(QFile::link(dir.filePath("outside/linked-Pageshot.png"),
                        root + "/link-Pageshot.png"));
    QVERIFY(QFile::link(dir.filePath("outside"), root + "/linkedfolder"));

    QStringList produced;
    QVERIFY(Util::splitPageshots(root, dir.filePath("out/X"), produced));
    QCOMPARE(produced, QStringList{dir.filePath("out/X-0-3.pdf")});
}

void TestPageshots::pageLayout_data()
{
    QTest::addColumn<QList<int>>("heights");
    QTest::addColumn<int>("pages");
    QTest::newRow("short strip") << QList<int>{100} << 1;
    QTest::newRow("one page full") << QList<int>{141} << 1;
    QTest::newRow("one row over") << QList<int>{142} << 2;
    QTest::newRow("strips share a page") << QList<int>{70, 71} << 1;
    QTest::newRow("second strip continues") << QList<int>{70, 72} << 2;
    QTest::newRow("several pages tall") << QList<int>{1000} << 8;
    QTest::newRow("continued strip then next") << QList<int>{200, 80} << 2;
}

void TestPageshots::pageLayout()
{
    QFETCH(QList<int>, heights);
    QFETCH(int, pages);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    for (int i = 0; i < heights.size(); ++i)
        writeStrip(dir.filePath(QStringLiteral("images/%1-Pageshot.png").arg(i)), heights.at(i));
    QStringList produced;
    QVERIFY(Util::splitPageshots(dir.filePath("images"), dir.filePath("out/X"), produced));
    QCOMPARE(produced.size(), 1);
    QCOMPARE(pageCount(produced.first()), pages);
}

void TestPageshots::orderAndContinuation()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // "a" sorts first whatever the listing order; 100 + 100 rows need two pages.
    writeStrip(dir.filePath("images/b-Pageshot.png"), 100, Qt::red);
    writeStrip(dir.filePath("images/a-Pageshot.png"), 100, Qt::blue);
    QStringList produced;
    QVERIFY(Util::splitPageshots(dir.filePath("images"), dir.filePath("out/X"), produced));
    QCOMPARE(produced.size(), 1);
    const QString pdf = produced.first();
    QCOMPARE(pageCount(pdf), 2);
    QVERIFY(PdfPages::near(colourAt(pdf, 0, 0.05), Qt::blue));
    QVERIFY(PdfPages::near(colourAt(pdf, 0, 0.65), Qt::blue));
    QVERIFY(PdfPages::near(colourAt(pdf, 0, 0.75), Qt::red));
    QVERIFY(PdfPages::near(colourAt(pdf, 0, 0.98), Qt::red));
    // The red strip's remainder: about 58 rows of a page holding 141.5.
    QVERIFY(PdfPages::near(colourAt(pdf, 1, 0.05), Qt::red));
    QVERIFY(PdfPages::near(colourAt(pdf, 1, 0.35), Qt::red));
    QVERIFY(PdfPages::blank(colourAt(pdf, 1, 0.6)));
}

// Each PDF holds a run of consecutive strips, whatever order the folder lists
// them in: the first 50 are blue, the next ten red.
void TestPageshots::batchesFollowTheStrips()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    for (int i = 59; i >= 0; --i) {
        writeStrip(dir.filePath(QStringLiteral("images/shot-Pageshot-%1.png")
                                    .arg(i, 4, 10, QLatin1Char('0'))),
                   10, i < 50 ? Qt::blue : Qt::red);
    }
    QStringList produced;
    QVERIFY(Util::splitPageshots(dir.filePath("images"), dir.filePath("out/X"), produced));
    QCOMPARE(produced.size(), 2);
    // 50 strips of 59.5 points fill three pages and part of a fourth.
    const PdfPages first(produced.at(0));
    QCOMPARE(first.pageCount(), 4);
    for (int page = 0; page < 3; ++page) {
        for (const qreal fraction : {0.02, 0.5, 0.98})
            QVERIFY2(PdfPages::near(first.colourAt(page, fraction), Qt::blue),
                     qPrintable(QStringLiteral("page %1 at %2").arg(page).arg(fraction)));
    }
    const PdfPages second(produced.at(1));
    QCOMPARE(second.pageCount(), 1);
    QVERIFY(PdfPages::near(second.colourAt(0, 0.02), Qt::red));
    QVERIFY(PdfPages::near(second.colourAt(0, 0.6), Qt::red));
}

void TestPageshots::unreadableImage()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    writeStrips(dir.filePath("images"), 3);
    const QString broken = writeTestFile(dir, "images/shot-Pageshot-001.png", "not an image");
    QStringList produced;
    QTest::ignoreMessage(QtWarningMsg,
                         qPrintable(QStringLiteral("Cannot append pageshot to PDF: ") + broken));
    QVERIFY(!Util::splitPageshots(dir.filePath("images"), dir.filePath("out/X"), produced));
    QVERIFY(produced.isEmpty());
    // The unfinished PDF never carries the name of a complete one.
    QVERIFY(!QFileInfo::exists(dir.filePath("out/X-0-3.pdf")));
    QCOMPARE(stagedLeftovers(dir.filePath("out")), QStringList{"X-0-3.pdf.incomplete"});
}

void TestPageshots::unreadableImageAmongBatches()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    writeStrips(dir.filePath("images"), 51);
    // The last file in path order is alone in the second batch.
    const QString broken = pathOrder(dir.filePath("images")).last();
    QVERIFY(writeFile(broken, QByteArray("\x89PNG\r\n\x1a\n truncated")));
    QStringList produced{QStringLiteral("earlier.pdf")};
    QTest::ignoreMessage(QtWarningMsg,
                         qPrintable(QStringLiteral("Cannot append pageshot to PDF: ") + broken));
    QVERIFY(!Util::splitPageshots(dir.filePath("images"), dir.filePath("out/X"), produced));
    const QString first = dir.filePath("out/X-0-50.pdf");
    QCOMPARE(produced, (QStringList{QStringLiteral("earlier.pdf"), first}));
    QCOMPARE(pageCount(first), 4);
    QVERIFY(!QFileInfo::exists(dir.filePath("out/X-50-51.pdf")));
    QCOMPARE(stagedLeftovers(dir.filePath("out")), QStringList{"X-50-51.pdf.incomplete"});
}

void TestPageshots::outputFolderNotCreatable()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QStringList strips = writeStrips(dir.filePath("images"), 2);
    QStringList produced;
    // Only the last folder is created: its missing parent makes the first PDF fail.
    QTest::ignoreMessage(QtWarningMsg,
                         QRegularExpression("^Cannot create pageshot PDF: .*/missing/out/"));
    QVERIFY(!Util::splitPageshots(dir.filePath("images"), dir.filePath("missing/out/X"),
                                  produced));
    QVERIFY(produced.isEmpty());
    QVERIFY(!QFileInfo::exists(dir.filePath("missing")));
}

void TestPageshots::failedRunKeepsEarlierPdf()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(QDir().mkpath(dir.filePath("out")));
    const QString earlier = writeTestFile(dir, "out/X-0-2.pdf", "earlier document");
    writeStrips(dir.filePath("images"), 1);
    const QString broken = writeTestFile(dir, "images/shot-Pageshot-001.png", "");
    QStringList produced;
    QTest::ignoreMessage(QtWarningMsg,
                         qPrintable(QStringLiteral("Cannot append pageshot to PDF: ") + broken));
    QVERIFY(!Util::splitPageshots(dir.filePath("images"), dir.filePath("out/X"), produced));
    QCOMPARE(readFile(earlier), QByteArray("earlier document"));

    writeStrip(broken, 10);
    QVERIFY(Util::splitPageshots(dir.filePath("images"), dir.filePath("out/X"), produced));
    QCOMPARE(produced, QStringList{earlier});
    QCOMPARE(pageCount(earlier), 1);
    QVERIFY(stagedLeftovers(dir.filePath("out")).isEmpty());
}

// The file-size limit makes writes fail as on a full disk, without filling one.
void TestPageshots::fullDiskLeavesNoFinishedPdf()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(QDir().mkpath(dir.filePath("out")) && QDir().mkpath(dir.filePath("images")));
    for (int i = 0; i < 3; ++i) {
        QImage noise(StripWidth, 400, QImage::Format_RGB32);
        for (int y = 0; y < noise.height(); ++y)
            for (int x = 0; x < noise.width(); ++x)
                noise.setPixel(x, y, qRgb((x * 7919 + y * 104729 + i) % 251, (x * y) % 253,
                                          (x + y * 31) % 241));
        QVERIFY(noise.save(dir.filePath(QStringLiteral("images/s-Pageshot-%1.png").arg(i))));
    }
    QStringList produced;
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Cannot finish pageshot PDF: "));
    bool split = true;
    {
        FileSizeLimit limit(32 * 1024);
        QVERIFY(limit.active());
        split = Util::splitPageshots(dir.filePath("images"), dir.filePath("out/X"), produced);
    }
    QVERIFY(!split);
    QVERIFY(produced.isEmpty());
    QVERIFY(!QFileInfo::exists(dir.filePath("out/X-0-3.pdf")));
}

QTEST_MAIN(TestPageshots)
#include "tst_pageshots.moc"
