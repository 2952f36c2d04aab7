#include "mirroring/scrcpyitem.h"

#include "colourbandstream.h"
#include "scrcpyitemwindow.h"
#include "xvfbserver.h"

#include <QGuiApplication>
#include <QImage>
#include <QQuickWindow>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>

#include <cstdio>
#include <functional>
#include <memory>

namespace {

const QString Artifacts = QStringLiteral(TEST_ARTIFACTS);
constexpr int Tolerance = 3;
const QSize ItemSize(800, 600);
// A decoder's rows are wider than the picture; the padding is garbage.
constexpr int RowPadding = 37;
constexpr char PaddingByte = char(0xEE);

const ColourBand &band(const char *name)
{
    for (const ColourBand &each : ColourBandStream::bands()) {
        if (qstrcmp(each.name, name) == 0)
            return each;
    }
    qFatal("no band %s", name);
}

// The band of one 2 × 2 block of a picture (one chroma sample), given the
// block's column and row and the chroma plane's size.
using BlockBand = std::function<const ColourBand &(int column, int row, const QSize &chroma)>;

// The three planes of one yuv420p picture, as the decoder hands them over.
struct Picture
{
    QSize size;
    QByteArray y, u, v;
    int linesizeY = 0, linesizeU = 0, linesizeV = 0;

    void showOn(ScrcpyItem &item)
    {
        item.onFrame(size.width(), size.height(), bytes(y), bytes(u), bytes(v), linesizeY,
                     linesizeU, linesizeV);
    }
    static uint8_t *bytes(QByteArray &plane) { return reinterpret_cast<uint8_t *>(plane.data()); }
};

Picture pictureOf(const QSize &size, const BlockBand &bandOf)
{
    const QSize chroma((size.width() + 1) / 2, (size.height() + 1) / 2);
    Picture picture{size,
                    {},
                    {},
                    {},
                    size.width() + RowPadding,
                    chroma.width() + RowPadding,
                    chroma.width() + RowPadding};
    picture.y.fill(PaddingByte, qsizetype(picture.linesizeY) * size.height());
    picture.u.fill(PaddingByte, qsizetype(picture.linesizeU) * chroma.height());
    picture.v.fill(PaddingByte, qsizetype(picture.linesizeV) * chroma.height());
    for (int row = 0; row < size.height(); ++row) {
        for (int column = 0; column < size.width(); ++column)
            picture.y[row * picture.linesizeY + column] =
                char(bandOf(column / 2, row / 2, chroma).y);
    }
    for (int row = 0; row < chroma.height(); ++row) {
        for (int column = 0; column < chroma.width(); ++column) {
            const ColourBand &colour = bandOf(column, row, chroma);
            picture.u[row * picture.linesizeU + column] = char(colour.cb);
            picture.v[row * picture.linesizeV + column] = char(colour.cr);
        }
    }
    return picture;
}

// The eight vertical bands of the device stream.
const ColourBand &verticalBand(int column, int, const QSize &chroma)
{
    return ColourBandStream::bandAt(column, chroma.width());
}

// Two columns of four rows of bands, white top left, black bottom right: no side of
// the picture is all black, and a flip in either direction moves the bands.
const ColourBand &gridBand(int column, int row, const QSize &chroma)
{
    return ColourBandStream::bands()[(row * 4 / chroma.height()) * 2
                                     + column * 2 / chroma.width()];
}

// White inside; the last chroma column, the last row and their corner get a band each.
const ColourBand &edgeBand(int column, int row, const QSize &chroma)
{
    const int last = (column == chroma.width() - 1 ? 1 : 0) + (row == chroma.height() - 1 ? 2 : 0);
    return ColourBandStream::bands()[last];
}

const ColourBand &uniform(const char *name)
{
    return band(name);
}

QString rgbText(QRgb colour)
{
    return QStringLiteral("(%1, %2, %3)").arg(qRed(colour)).arg(qGreen(colour)).arg(qBlue(colour));
}

bool near(QRgb actual, QRgb expected)
{
    return qAbs(qRed(actual) - qRed(expected)) <= Tolerance
           && qAbs(qGreen(actual) - qGreen(expected)) <= Tolerance
           && qAbs(qBlue(actual) - qBlue(expected)) <= Tolerance;
}

// The rectangle of the pixels that are not black.
QRect litRectangle(const QImage &image)
{
    QRect lit;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb pixel = image.pixel(x, y);
            if (qMax(qRed(pixel), qMax(qGreen(pixel), qBlue(pixel))) > 24)
                lit |= QRect(x, y, 1, 1);
        }
    }
    return lit;
}

} // namespace

Q_DECLARE_METATYPE(BlockBand)

class TestScrcpyItem : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void blackBeforeFirstFrame();
    void showsColourBands();
    void drawingRectangle_data();
    void drawingRectangle();
    void oddFrameSizes_data();
    void oddFrameSizes();
    void rotationRecreatesTextures();
    void emptyPlaneCopies_data();
    void emptyPlaneCopies();
    void frameWithoutRows();
    void planesOfASmallerFrameAreNotRead();
    void frameSizeProperty();

private:
    // Whether the grab shows the band at the frame point (fractions of the frame's width
    // and height) of the drawn rectangle lit in the grab.
    static bool showsBand(const QImage &image, const QRect &drawn, const QPointF &at,
                          const ColourBand &expected, QString *error);

    qreal m_ratio = 1.0;
};

void TestScrcpyItem::initTestCase()
{
    m_ratio = QGuiApplication::primaryScreen()->devicePixelRatio();
    QCOMPARE(m_ratio, QByteArray(SCALE_FACTOR).toDouble());
}

bool TestScrcpyItem::showsBand(const QImage &image, const QRect &drawn, const QPointF &at,
                               const ColourBand &expected, QString *error)
{
    const QPoint pixel(drawn.x() + int(at.x() * drawn.width()),
                       drawn.y() + int(at.y() * drawn.height()));
    const QRgb actual = image.pixel(pixel);
    if (near(actual, expected.rgb))
        return true;
    *error = QStringLiteral("%1 at (%2, %3) is %4, not %5")
                 .arg(QLatin1String(expected.name))
                 .arg(pixel.x())
                 .arg(pixel.y())
                 .arg(rgbText(actual), rgbText(expected.rgb));
    return false;
}

// Until a device delivers a frame the item is black and has no frame size.
void TestScrcpyItem::blackBeforeFirstFrame()
{
    ScrcpyItemWindow shown(ItemSize);
    QVERIFY(shown.exposed());
    QVERIFY(!shown.item()->frameSize().isValid());
    const QImage image = shown.grab(Artifacts, QStringLiteral("before-first-frame"));
    QCOMPARE(image.size(), ItemSize * m_ratio);
    QCOMPARE(litRectangle(image), QRect());
    QCOMPARE(image.pixel(image.width() / 2, image.height() / 2), qRgb(0, 0, 0));
    QVERIFY(!shown.item()->showSize().isValid());
}

// The eight bands of the device stream, decoded as a phone's 1080 × 2400 frame, reach
// the screen in their colours, left to right.
void TestScrcpyItem::showsColourBands()
{
    ScrcpyItemWindow shown(ItemSize);
    QVERIFY(shown.exposed());
    Picture picture = pictureOf(QSize(1080, 2400), verticalBand);
    picture.showOn(*shown.item());
    const QImage image = shown.grab(Artifacts, QStringLiteral("colour-bands"));
    const QRect drawn(QPoint(shown.item()->showOffset().width(), 0), shown.item()->showSize());
    const QRect lit = litRectangle(image);
    // The black band leaves the right edge dark; every other side is lit.
    QCOMPARE(lit.left(), drawn.left());
    QCOMPARE(lit.height(), drawn.height());
    const QRect bands(lit.topLeft(), drawn.size());
    QString error;
    for (int index = 0; index < ColourBandStream::BandCount; ++index) {
        const ColourBand &expected = ColourBandStream::bands()[index];
        for (const qreal height : {0.05, 0.5, 0.95}) {
            const QPointF at((index + 0.5) / ColourBandStream::BandCount, height);
            QVERIFY2(showsBand(image, bands, at, expected, &error), qPrintable(error));
        }
    }
}

void TestScrcpyItem::drawingRectangle_data()
{
    QTest::addColumn<QSize>("frame");
    QTest::addColumn<QSize>("item");
    QTest::addColumn<QSize>("showSize");
    QTest::addColumn<QSize>("showOffset");

    const struct
    {
        const char *name;
        QSize frame;
        QSize item;
        qreal ratio;
        QSize showSize;
        QSize showOffset;
    } rows[] = {
        {"phone in 800x600", {1080, 2400}, ItemSize, 1.0, {265, 590}, {267, 0}},
        {"phone in 800x600", {1080, 2400}, ItemSize, 2.0, {535, 1190}, {532, 0}},
        {"4:3 in 800x600", {640, 480}, ItemSize, 1.0, {786, 590}, {7, 0}},
        {"4:3 in 800x600", {640, 480}, ItemSize, 2.0, {1586, 1190}, {7, 0}},
        {"720x1280 in 400x300", {720, 1280}, {400, 300}, 1.0, {163, 290}, {118, 0}},
        {"720x1280 in 400x300", {720, 1280}, {400, 300}, 2.0, {331, 590}, {234, 0}},
    };
    for (const auto &row : rows) {
        if (row.ratio == m_ratio)
            QTest::newRow(row.name) << row.frame << row.item << row.showSize << row.showOffset;
    }
}

// The frame fills the item's height less 10 physical pixels, keeps its aspect and is
// centred; the item reports that rectangle, and the grab shows it there, upright: the
// first rows of the planes at the top, the 10 pixels left dark below them, so that the
// input mapping meets the picture.
void TestScrcpyItem::drawingRectangle()
{
    QFETCH(QSize, frame);
    QFETCH(QSize, item);
    QFETCH(QSize, showSize);
    QFETCH(QSize, showOffset);

    ScrcpyItemWindow shown(item);
    QVERIFY(shown.exposed());
    QSignalSpy sized(shown.item(), &ScrcpyItem::frameSizeChanged);
    Picture picture = pictureOf(frame, gridBand);
    picture.showOn(*shown.item());
    QCOMPARE(sized.count(), 1);
    QCOMPARE(shown.item()->frameSize(), frame);
    const QImage image = shown.grab(Artifacts, QStringLiteral("rectangle-%1x%2-in-%3x%4")
                                                   .arg(frame.width())
                                                   .arg(frame.height())
                                                   .arg(item.width())
                                                   .arg(item.height()));
    QCOMPARE(shown.item()->showSize(), showSize);
    QCOMPARE(shown.item()->showOffset(), showOffset);
    const QRect drawn(QPoint(showOffset.width(), showOffset.height()), showSize);
    QCOMPARE(litRectangle(image), drawn);
    QString error;
    for (int index = 0; index < ColourBandStream::BandCount; ++index) {
        const QPointF at((index % 2 + 0.5) / 2, (index / 2 + 0.5) / 4);
        QVERIFY2(showsBand(image, drawn, at, ColourBandStream::bands()[index], &error),
                 qPrintable(error));
    }
}

void TestScrcpyItem::oddFrameSizes_data()
{
    QTest::addColumn<QSize>("frame");
    QTest::newRow("5x7") << QSize(5, 7);
    QTest::newRow("9x7") << QSize(9, 7);
    QTest::newRow("3x3") << QSize(3, 3);
    QTest::newRow("even 6x8") << QSize(6, 8);
}

// An odd width or height has chroma planes of half the size rounded up: the last
// column and row of chroma samples colour the frame's last pixels.
void TestScrcpyItem::oddFrameSizes()
{
    QFETCH(QSize, frame);
    ScrcpyItemWindow shown(ItemSize);
    QVERIFY(shown.exposed());
    Picture picture = pictureOf(frame, edgeBand);
    picture.showOn(*shown.item());
    const QImage image =
        shown.grab(Artifacts, QStringLiteral("odd-%1x%2").arg(frame.width()).arg(frame.height()));
    const QRect drawn = litRectangle(image);
    QCOMPARE(drawn.size(), shown.item()->showSize());
    // The centres of the corner pixels.
    const qreal left = 0.5 / frame.width();
    const qreal right = 1.0 - left;
    const qreal top = 0.5 / frame.height();
    const qreal bottom = 1.0 - top;
    QString error;
    const auto &bands = ColourBandStream::bands();
    QVERIFY2(showsBand(image, drawn, {left, top}, bands[0], &error), qPrintable(error));
    QVERIFY2(showsBand(image, drawn, {right, top}, bands[1], &error), qPrintable(error));
    QVERIFY2(showsBand(image, drawn, {left, bottom}, bands[2], &error), qPrintable(error));
    QVERIFY2(showsBand(image, drawn, {right, bottom}, bands[3], &error), qPrintable(error));
}

// A device turned on its side sends frames of another size: the textures are made anew
// and the next frame is drawn whole at its own aspect.
void TestScrcpyItem::rotationRecreatesTextures()
{
    ScrcpyItemWindow shown(ItemSize);
    QVERIFY(shown.exposed());
    QSignalSpy sized(shown.item(), &ScrcpyItem::frameSizeChanged);
    Picture upright = pictureOf(QSize(480, 640), verticalBand);
    upright.showOn(*shown.item());
    const QImage before = shown.grab(Artifacts, QStringLiteral("rotation-upright"));
    QCOMPARE(litRectangle(before).height(), shown.item()->showSize().height());

    Picture turned = pictureOf(QSize(640, 480), gridBand);
    turned.showOn(*shown.item());
    QCOMPARE(sized.count(), 2);
    QCOMPARE(shown.item()->frameSize(), QSize(640, 480));
    const QImage after = shown.grab(Artifacts, QStringLiteral("rotation-turned"));
    const QRect drawn = litRectangle(after);
    QCOMPARE(drawn.size(), shown.item()->showSize());
    QCOMPARE(drawn.width(), m_ratio == 1.0 ? 786 : 1586);
    QString error;
    for (int index = 0; index < ColourBandStream::BandCount; ++index) {
        const QPointF at((index % 2 + 0.5) / 2, (index / 2 + 0.5) / 4);
        QVERIFY2(showsBand(after, drawn, at, ColourBandStream::bands()[index], &error),
                 qPrintable(error));
    }
}

void TestScrcpyItem::emptyPlaneCopies_data()
{
    QTest::addColumn<int>("plane");
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("shown");

    const struct
    {
        int plane;
        const char *name;
        const char *shown;
    } planes[] = {{0, "Y", "white"}, {1, "U", "black"}, {2, "V", "black"}};
    for (const auto &each : planes) {
        for (const char *fault : {"null", "no line size", "short rows"}) {
            QTest::addRow("%s %s", each.name, fault)
                << each.plane << QString::fromLatin1(fault) << QString::fromLatin1(each.shown);
        }
    }
    QTest::newRow("all null") << -1 << QStringLiteral("null") << QStringLiteral("white");
}

// A white frame, then a black one with one plane that cannot be copied: that plane's
// texture keeps the white frame's content, the others take the black frame's. The
// broken plane carries blue's values, which would show had it been read.
void TestScrcpyItem::emptyPlaneCopies()
{
    QFETCH(int, plane);
    QFETCH(QString, fault);
    QFETCH(QString, shown);

    ScrcpyItemWindow window(QSize(200, 200));
    QVERIFY(window.exposed());
    const QSize size(64, 64);
    Picture white = pictureOf(size, [](int, int, const QSize &) -> const ColourBand & {
        return uniform("white");
    });
    white.showOn(*window.item());
    const QImage first = window.grab(Artifacts, QStringLiteral("empty-copies-first"));
    QVERIFY(near(first.pixel(first.width() / 2, first.height() / 2), band("white").rgb));

    Picture next = pictureOf(size, [](int, int, const QSize &) -> const ColourBand & {
        return uniform("black");
    });
    Picture blue = pictureOf(size, [](int, int, const QSize &) -> const ColourBand & {
        return uniform("blue");
    });
    QByteArray *planes[] = {&next.y, &next.u, &next.v};
    const QByteArray *bluePlanes[] = {&blue.y, &blue.u, &blue.v};
    int *linesizes[] = {&next.linesizeY, &next.linesizeU, &next.linesizeV};
    uint8_t *data[] = {Picture::bytes(next.y), Picture::bytes(next.u), Picture::bytes(next.v)};
    for (int index = 0; index < 3; ++index) {
        if (plane >= 0 && index != plane)
            continue;
        *planes[index] = *bluePlanes[index];
        data[index] = Picture::bytes(*planes[index]);
        if (fault == QLatin1String("null"))
            data[index] = nullptr;
        else if (fault == QLatin1String("no line size"))
            *linesizes[index] = 0;
        else
            *linesizes[index] = (index == 0 ? size.width() : size.width() / 2) - 1;
    }
    window.item()->onFrame(size.width(), size.height(), data[0], data[1], data[2], next.linesizeY,
                           next.linesizeU, next.linesizeV);
    const QImage image =
        window.grab(Artifacts, QStringLiteral("empty-copies-%1").arg(QTest::currentDataTag()));
    const QRgb centre = image.pixel(image.width() / 2, image.height() / 2);
    QVERIFY2(near(centre, band(qPrintable(shown)).rgb), qPrintable(rgbText(centre)));
}

// A frame of no rows gives empty copies and nothing to draw: black, no fault.
void TestScrcpyItem::frameWithoutRows()
{
    ScrcpyItemWindow shown(QSize(200, 200));
    QVERIFY(shown.exposed());
    Picture picture = pictureOf(QSize(64, 64), gridBand);
    picture.showOn(*shown.item());
    QVERIFY(litRectangle(shown.grab(Artifacts, QStringLiteral("rows-before"))).isValid());
    shown.item()->onFrame(64, 0, Picture::bytes(picture.y), Picture::bytes(picture.u),
                          Picture::bytes(picture.v), picture.linesizeY, picture.linesizeU,
                          picture.linesizeV);
    QCOMPARE(shown.item()->frameSize(), QSize(64, 0));
    QCOMPARE(litRectangle(shown.grab(Artifacts, QStringLiteral("rows-none"))), QRect());
}

// QML may write a larger frame size after the planes of a smaller frame were copied:
// the renderer draws the new size and never reads past the copies.
void TestScrcpyItem::planesOfASmallerFrameAreNotRead()
{
    ScrcpyItemWindow shown(QSize(200, 200));
    QVERIFY(shown.exposed());
    Picture picture = pictureOf(QSize(64, 64), gridBand);
    picture.showOn(*shown.item());
    shown.item()->setFrameSize(QSize(128, 256));
    shown.grab(Artifacts, QStringLiteral("smaller-copies"));
    QCOMPARE(shown.item()->showSize(), m_ratio == 1.0 ? QSize(95, 190) : QSize(195, 390));
}

// The property as QML sees it: a write of the same size changes nothing, another one
// is stored and announced.
void TestScrcpyItem::frameSizeProperty()
{
    ScrcpyItemWindow shown(QSize(200, 200));
    QSignalSpy sized(shown.item(), &ScrcpyItem::frameSizeChanged);
    QVERIFY(shown.item()->setProperty("frameSize", QSize(100, 200)));
    QVERIFY(shown.item()->setProperty("frameSize", QSize(100, 200)));
    QCOMPARE(sized.count(), 1);
    QCOMPARE(shown.item()->property("frameSize").toSize(), QSize(100, 200));
}

int main(int argc, char **argv)
{
    return runItemTest(argc, argv, SCALE_FACTOR, [&] {
        TestScrcpyItem test;
        return QTest::qExec(&test, argc, argv);
    });
}

#include "tst_scrcpyitem.moc"
