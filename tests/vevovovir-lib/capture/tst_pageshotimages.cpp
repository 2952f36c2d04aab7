/*
 * Serves a tall page of lazily loaded images whose answers are prompt, delayed, dropped once or
 * 404, captures it by one of two routes and reads the pixels back. servePage() fills the options
 * and the server's answers, shoot() leaves its images in the harness, and notShown() finds the
 * images whose place was grabbed without them. The test then holds that list against the engine's
 * imagesNotShown(). The options must stay unchanged from servePage() to notShown(), because both
 * the positions and the addresses of the images come from them.
 */
#include "captureharness.h"

#include "enginetestsupport.h"
#include "fullpagecapture.h"
#include "localhttpserver.h"
#include "rowpage.h"

#include "capture/vevovovir.h"

#include <QHash>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

constexpr int PageHeight = 7000;
constexpr int ImageSpacing = 230;
constexpr int SlowMs = 3500;
constexpr int Header = FullPageCapture::Header;

// Goes through the data table as an int and is cast back in the test.
enum class Shot { FullPage, SecondGeneration };

} // namespace

// A page of images the engine loads lazily, some slow, some refused once, one
// never there: in both page shots every image is shown where its band was
// grabbed, or named among the images not shown. One engine for both shots.
class TestPageShotImages : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void everyImageIsShownOrNamed_data();
    void everyImageIsShownOrNamed();

private:
    QUrl servePage(const QByteArray &prefix, RowPage::Options &options);
    bool shoot(Shot shot, const QUrl &url);
    // The images whose middle row some shot image shows without them.
    QList<int> notShown(const RowPage::Options &options) const;

    LocalHttpServer m_server;
    // Shared by both data rows, so shoot() has to empty its records first.
    std::unique_ptr<CaptureHarness> m_harness;
    QTemporaryDir m_folder;
};

void TestPageShotImages::initTestCase()
{
    QVERIFY(m_server.listen());
    QVERIFY(m_folder.isValid());
    m_harness = std::make_unique<CaptureHarness>();
}

void TestPageShotImages::cleanupTestCase()
{
    m_harness.reset();
}

// Image n is slow when n % 3 == 1 and refused once (the connection closed
// without an answer) when n % 3 == 2; the last one is not found, ever.
QUrl TestPageShotImages::servePage(const QByteArray &prefix, RowPage::Options &options)
{
    options.height = PageHeight;
    options.nativeLazy = true;
    // The prefix differs per data row, so the second shot asks for fresh addresses; nothing cached
    // or already refused in the first shot can help it.
    options.lazyPrefix = prefix + "/";
    // Rows 100, 330, 560 and so on; the bound keeps row + LazySize below PageHeight, so each image
    // lies wholly on the page.
    for (int row = 100; row < PageHeight - RowPage::LazySize; row += ImageSpacing)
        options.lazyImageRows.append(row);
    LocalHttpServer::Response image;
    image.headers = {{"Content-Type", "image/png"}};
    image.body = RowPage::lazyImagePng();
    LocalHttpServer::Response slow = image;
    slow.delayMs = SlowMs;
    LocalHttpServer::Response refused;
    refused.closeWithoutAnswer = true;
    LocalHttpServer::Response absent;
    absent.status = 404;
    const qsizetype count = options.lazyImageRows.size();
    for (int n = 0; n < count; ++n) {
        const QByteArray target = options.lazyPrefix + QByteArray::number(n) + ".png";
        // Tested before the remainders, so the last image is absent whatever n % 3 gives. The
        // others go in turn: 0 prompt, 1 slow, 2 refused, 3 prompt again.
        if (n == count - 1)
            m_server.setResponse(target, absent);
        else if (n % 3 == 1)
            m_server.setResponse(target, slow);
        else if (n % 3 == 2)
            m_server.setResponses(target, {refused, image});
        else
            m_server.setResponse(target, image);
    }
    const QByteArray page = prefix + ".html";
    m_server.setResponse(page, 200, RowPage::html(options), {{"Content-Type", "text/html"}});
    return QUrl(m_server.url(QString::fromLatin1(page)));
}

bool TestPageShotImages::shoot(Shot shot, const QUrl &url)
{
    // The harness outlives a data row: images left from the first shot would be scanned as part of
    // the second.
    m_harness->images.clear();
    m_harness->finishes.clear();
    if (shot == Shot::FullPage)
        return FullPageCapture::run(*m_harness, url, 600000);
    // A loaded view can still grab blank, so wait until the top line decodes to document row 0.
    const auto painted = [](const QImage &image) {
        return RowPage::rowOf(image.pixel(RowPage::RowsWidth / 2, 0)) == 0;
    };
    if (!m_harness->load(m_harness->left(), url)
        || !EngineTestSupport::waitForPaint(m_harness->left(), painted))
        return false;
    Vevovovir *engine = m_harness->engine();
    engine->setWebViews(QVariant::fromValue<QObject *>(m_harness->left()), QVariant());
    engine->_currentSide = Enums::SideTypes::Left;
    engine->resetCaptureContext();
    engine->pageshot_v2(nullptr, nullptr, nullptr, 1, false, false, m_folder.path());
    // isEmpty() goes first because last() needs an element. A shot whose final image is not marked
    // as the last counts as failed.
    return !m_harness->images.isEmpty() && m_harness->images.last().last;
}

QList<int> TestPageShotImages::notShown(const RowPage::Options &options) const
{
    // One row stands for each image: the one at 100 is looked up by row 100 + LazySize / 2, away
    // from its edges.
    QHash<int, int> middles; // document row -> image
    for (int n = 0; n < options.lazyImageRows.size(); ++n)
        middles.insert(options.lazyImageRows.at(n) + RowPage::LazySize / 2, n);
    QList<int> missing;
    QSet<int> seen;
    for (const CaptureHarness::Image &shot : m_harness->images) {
        for (int line = Header; line < shot.image.height(); ++line) {
            // The colour in this column encodes the document row, so a line is placed without
            // knowing where its shot image began; -1 marks a row that is no image's middle.
            const int n = middles.value(RowPage::rowOf(shot.image.pixel(RowPage::RowsWidth / 2,
                                                                       line)), -1);
            if (n < 0)
                continue;
            // Noted before the colour is checked, so a blank image still counts as seen.
            seen.insert(n);
            const QRgb pixel = shot.image.pixel(RowPage::LazyLeft + RowPage::LazySize / 2, line);
            // One blank grab is enough, even if another shot image shows the same row filled;
            // contains() keeps each number single.
            if (pixel != RowPage::LazyColour && !missing.contains(n))
                missing.append(n);
        }
    }
    // An image whose middle row was never grabbed gets a warning only and does not enter the
    // result.
    for (int n = 0; n < options.lazyImageRows.size(); ++n) {
        if (!seen.contains(n))
            qWarning() << "image" << n << "is in no shot image";
    }
    return missing;
}

void TestPageShotImages::everyImageIsShownOrNamed_data()
{
    QTest::addColumn<int>("shot");
    QTest::addColumn<QByteArray>("prefix");
    QTest::newRow("full page") << int(Shot::FullPage) << QByteArray("/full");
    QTest::newRow("second generation") << int(Shot::SecondGeneration) << QByteArray("/second");
}

void TestPageShotImages::everyImageIsShownOrNamed()
{
    QFETCH(int, shot);
    QFETCH(QByteArray, prefix);
    RowPage::Options options;
    const QUrl url = servePage(prefix, options);
    QVERIFY(shoot(Shot(shot), url));
    // mid(1) drops the leading slash: "/full" becomes "full".
    FullPageCapture::keepImages(*m_harness, QString::fromLatin1(prefix.mid(1)));
    const QStringList named = m_harness->engine()->imagesNotShown();
    // Must build the address just as servePage() builds its targets, such as "/full/4.png", or no
    // name would match.
    const auto address = [&](int n) {
        return m_server.url(QString::fromLatin1(options.lazyPrefix) + QString::number(n)
                            + QStringLiteral(".png"));
    };
    // Checked in one direction: a blank image must be named, while a named image may still be
    // visible.
    for (const int n : notShown(options))
        QVERIFY2(named.contains(address(n)),
                 qPrintable(QStringLiteral("image %1 grabbed blank, not named: %2")
                                .arg(n)
                                .arg(named.join(u' '))));
    const qsizetype absent = options.lazyImageRows.size() - 1;
    QVERIFY2(named.contains(address(int(absent))), qPrintable(named.join(u' ')));
    // Only images of the page, each once.
    for (const QString &name : named)
        QCOMPARE(named.count(name), 1);
    // The prefix belongs to this data row, so a name left over from the other row's shot fails
    // here.
    for (const QString &name : named)
        QVERIFY2(name.startsWith(m_server.url(QString::fromLatin1(options.lazyPrefix))),
                 qPrintable(name));
}

ENGINE_TEST_MAIN(TestPageShotImages)
#include "tst_pageshotimages.moc"
