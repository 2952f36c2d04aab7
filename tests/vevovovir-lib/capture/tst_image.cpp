#include "capture/image.h"

#include "session/sessioninfo.h"

#include <QGuiApplication>
#include <QTest>

namespace {

// A pattern no header could produce, so any shift or loss of rows shows.
QImage patterned(int width, int height, QImage::Format format)
{
    QImage image(width, height, QImage::Format_ARGB32);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, qRgb((x * 7) % 256, (y * 5) % 256, (x + y) % 256));
    }
    return image.convertToFormat(format);
}

bool isInk(QRgb pixel)
{
    return qGray(pixel) < 128;
}

// Right-most column holding ink in the band [top, top + height); -1 when none.
int inkRight(const QImage &image, int top, int height)
{
    for (int x = image.width() - 1; x >= 0; --x) {
        for (int y = top; y < top + height; ++y) {
            if (isInk(image.pixel(x, y)))
                return x;
        }
    }
    return -1;
}

bool bandIsWhiteOrInk(const QImage &image, int top, int height)
{
    for (int y = top; y < top + height; ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb pixel = image.pixel(x, y);
            // Anti-aliased glyph edges are grey: every pixel is neutral.
            if (qAbs(qRed(pixel) - qGreen(pixel)) > 2 || qAbs(qGreen(pixel) - qBlue(pixel)) > 2)
                return false;
        }
    }
    return true;
}

} // namespace

class TestImage : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void stampsAboveTheUnchangedImage_data();
    void stampsAboveTheUnchangedImage();
    void headerNamesEvidencePageAndUrl();
    void unpaintableInputGivesNullImage();

private:
    QImage stamp(bool last, int index, const QString &url, int width = 600);

    std::unique_ptr<SessionInfo> m_session;
};

void TestImage::init()
{
    m_session = std::make_unique<SessionInfo>(QStringLiteral("1.0"), QStringLiteral("2026"));
    m_session->setEvidenceId(QStringLiteral("E-20261217-100000000UTC"));
}

QImage TestImage::stamp(bool last, int index, const QString &url, int width)
{
    QImage input = patterned(width, 50, QImage::Format_ARGB32_Premultiplied);
    return Image::addImageMeta(input, last, index, m_session.get(), url);
}

void TestImage::stampsAboveTheUnchangedImage_data()
{
    QTest::addColumn<QImage::Format>("format");
    // The formats a Quick item grab and a screen grab come in.
    QTest::newRow("argb32 premultiplied") << QImage::Format_ARGB32_Premultiplied;
    QTest::newRow("rgb32") << QImage::Format_RGB32;
    QTest::newRow("rgba8888 premultiplied") << QImage::Format_RGBA8888_Premultiplied;
}

void TestImage::stampsAboveTheUnchangedImage()
{
    QFETCH(QImage::Format, format);
    QImage input = patterned(100, 50, format);
    const QImage before = input.copy();

    const QImage stamped = Image::addImageMeta(input, false, 0, m_session.get(),
                                               QStringLiteral("http://127.0.0.1/page"));

    QCOMPARE(stamped.size(), QSize(100, 80));
    QCOMPARE(stamped.format(), format);
    QCOMPARE(input, before);
    QCOMPARE(stamped.copy(0, 30, 100, 50), before);
    QVERIFY(bandIsWhiteOrInk(stamped, 0, 30));
}

void TestImage::headerNamesEvidencePageAndUrl()
{
    const QString url = QStringLiteral("http://127.0.0.1/a/long/evidence/page");
    const QImage first = stamp(false, 0, url);
    const QImage ninth = stamp(false, 8, url);
    const QImage tenth = stamp(false, 9, url);
    const QImage last = stamp(true, 9, url);
    const QImage noUrl = stamp(false, 0, QString());

    // Both lines carry text; without a URL the second line stays blank.
    QVERIFY(inkRight(first, 0, 15) > 0);
    QVERIFY(inkRight(first, 15, 15) > 0);
    QCOMPARE(inkRight(noUrl, 15, 15), -1);
    // Page numbers count from 1: index 8 prints "9", index 9 prints "10", one
    // character wider; index 0 and 8 print one digit each, in different glyphs.
    QCOMPARE(inkRight(first, 0, 15), inkRight(ninth, 0, 15));
    QVERIFY(first.copy(0, 0, first.width(), 15) != ninth.copy(0, 0, ninth.width(), 15));
    QVERIFY(inkRight(tenth, 0, 15) > inkRight(ninth, 0, 15));
    // The last image says so after its page number.
    QVERIFY(inkRight(last, 0, 15) > inkRight(tenth, 0, 15) + 50);
    QCOMPARE(last.copy(0, 15, last.width(), 15), tenth.copy(0, 15, tenth.width(), 15));
}

void TestImage::unpaintableInputGivesNullImage()
{
    QImage none;
    QVERIFY(Image::addImageMeta(none, false, 0, m_session.get(), QString()).isNull());
    QImage indexed = patterned(100, 50, QImage::Format_ARGB32).convertToFormat(
        QImage::Format_Indexed8);
    const QImage before = indexed.copy();
    QVERIFY(Image::addImageMeta(indexed, false, 0, m_session.get(), QString()).isNull());
    QCOMPARE(indexed, before);
}

QTEST_MAIN(TestImage)
#include "tst_image.moc"
