#include "captureharness.h"

#include "enginetestsupport.h"
#include "localhttpserver.h"
#include "rowpage.h"

#include <QElapsedTimer>
#include <QTest>

namespace {

constexpr int PageHeight = 20000;
constexpr int ShotRow = 5000;

// Settings of one domain whose loading probe is the given function body (none
// when it is empty).
QByteArray settingsWithProbe(const QString &host, const QByteArray &probeBody)
{
    if (probeBody.isEmpty())
        return R"({"domains":[{")" + host.toUtf8() + R"(":{}}]})";
    return R"({"domains":[{")" + host.toUtf8() + R"(":{"script.ispageloading":)"
        + R"("function isLoading() { )" + probeBody + R"( }"}}]})";
}

} // namespace

class TestVevovovirGrab : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void grabAtTheTopWithoutProbeSkipsTheLoadingCheck();
    void grabWaitsUntilThePageHasLoaded_data();
    void grabWaitsUntilThePageHasLoaded();
    void pageThatCannotScrollBackIsGrabbedAtOnce();
    void cancelledCaptureGrabsNothing();

private:
    // A harness on a row page at host scrolled to shotRow, with the engine's
    // channel attached and a fresh capture context.
    std::unique_ptr<CaptureHarness> prepare(const QString &host, const QByteArray &probeBody,
                                            const QByteArray &pageScript = QByteArray(),
                                            int shotRow = ShotRow);
    QImage grab(CaptureHarness &harness, bool withLoadingCheck, qint64 *elapsedMs);

    LocalHttpServer m_server;
};

void TestVevovovirGrab::initTestCase()
{
    QVERIFY(m_server.listen());
}

std::unique_ptr<CaptureHarness> TestVevovovirGrab::prepare(const QString &host,
                                                           const QByteArray &probeBody,
                                                           const QByteArray &pageScript,
                                                           int shotRow)
{
    RowPage::Options options;
    options.height = PageHeight;
    options.pageScript = pageScript;
    const QByteArray path = "/" + host.toUtf8();
    m_server.setResponse(path, 200, RowPage::html(options), {{"Content-Type", "text/html"}});
    auto harness = std::make_unique<CaptureHarness>(
        CaptureHarness::Files{settingsWithProbe(host, probeBody), QByteArray()});
    if (!harness->load(harness->left(), QUrl(m_server.url(QString::fromUtf8(path), host))))
        return nullptr;
    harness->run(harness->left(), QStringLiteral("window.scrollTo(0, %1)").arg(shotRow), 0);
    harness->attachLeft();
    harness->engine()->resetCaptureContext();
    harness->engine()->addScripts();
    return harness;
}

QImage TestVevovovirGrab::grab(CaptureHarness &harness, bool withLoadingCheck,
                               qint64 *elapsedMs)
{
    QElapsedTimer timer;
    timer.start();
    const QImage image = harness.engine()->getScreenShot(harness.left(), withLoadingCheck);
    *elapsedMs = timer.elapsed();
    return image;
}

void TestVevovovirGrab::grabAtTheTopWithoutProbeSkipsTheLoadingCheck()
{
    const auto harness = prepare(QStringLiteral("top.localhost"), QByteArray(), QByteArray(), 0);
    QVERIFY(harness);
    qint64 elapsed = 0;
    const QImage image = grab(*harness, true, &elapsed);
    QVERIFY(!image.isNull());
    QCOMPARE(image.size(), harness->left()->size().toSize());
    QCOMPARE(RowPage::rowOf(image.pixel(RowPage::RowsWidth / 2, 0)), 0);
    // The check would take a second before its first step.
    QVERIFY2(elapsed < 1000, qPrintable(QString::number(elapsed)));
    QCOMPARE(harness->engine()->contentLoadingSpinners(), 0);
}

void TestVevovovirGrab::grabWaitsUntilThePageHasLoaded_data()
{
    QTest::addColumn<int>("shotRow");
    QTest::addColumn<bool>("spinnerInShotBandOnly");
    QTest::newRow("down the page") << ShotRow << false;
    // The view is enlarged for a capture: below the first screen the top band
    // may still be loading.
    QTest::newRow("at the top") << 0 << false;
    // The band below, where the check steps forward, has loaded: only the
    // probe asked at the shot position sees the spinner.
    QTest::newRow("spinner in the shot band only") << ShotRow << true;
}

void TestVevovovirGrab::grabWaitsUntilThePageHasLoaded()
{
    QFETCH(int, shotRow);
    QFETCH(bool, spinnerInShotBandOnly);
    // The page shows a late block over the top of the shot area after four
    // seconds, and reports a spinner until then: a grab that does not wait for
    // the page shows the rows there.
    const QByteArray pageScript =
        "setTimeout(function () { var d = document.createElement('div');"
        " d.id = 'late'; d.style.cssText = 'position:absolute;left:0;top:"
        + QByteArray::number(shotRow) + "px;width:64px;height:50px;background:#ff00ff';"
        " document.getElementById('rows').appendChild(d); }, 4000);";
    const QByteArray probe = spinnerInShotBandOnly
        ? "return !document.getElementById('late') && window.scrollY < "
            + QByteArray::number(shotRow + 100) + " ? 2 : 0;"
        : QByteArray("return document.getElementById('late') ? 0 : 2;");
    const auto harness = prepare(QStringLiteral("late.localhost"), probe, pageScript, shotRow);
    QVERIFY(harness);
    qint64 elapsed = 0;
    const QImage image = grab(*harness, true, &elapsed);
    QVERIFY(!image.isNull());
    QCOMPARE(image.pixel(RowPage::RowsWidth / 2, 10), qRgb(255, 0, 255));
    // Below the late block, the rows of the shot position: the position was
    // restored after the check scrolled the page.
    QCOMPARE(RowPage::rowOf(image.pixel(RowPage::RowsWidth / 2, 60)), shotRow + 60);
    QCOMPARE(harness->engine()->contentLoadingSpinners(), 0);
}

void TestVevovovirGrab::pageThatCannotScrollBackIsGrabbedAtOnce()
{
    // Once scrolled below the shot position the page pins itself there (as
    // pages do under a paywall or a modal), so the check's scroll back to the
    // shot position cannot move it.
    const QByteArray pageScript =
        "var pinned = -1; window.addEventListener('scroll', function () {"
        " if (pinned < 0 && window.scrollY > " + QByteArray::number(ShotRow)
        + ") pinned = window.scrollY;"
        " if (pinned >= 0 && window.scrollY !== pinned) window.scrollTo(0, pinned); });";
    // A probe that never settles, so the check scrolls and then restores.
    const auto harness = prepare(QStringLiteral("pinned.localhost"), "return 1;", pageScript);
    QVERIFY(harness);
    qint64 elapsed = 0;
    const QImage image = grab(*harness, true, &elapsed);
    QVERIFY(!image.isNull());
    // Far below the check's 300-second bound.
    QVERIFY2(elapsed < 60000, qPrintable(QString::number(elapsed)));
    const int shown = RowPage::rowOf(image.pixel(RowPage::RowsWidth / 2, 0));
    QVERIFY2(shown > ShotRow, qPrintable(QString::number(shown)));
}

void TestVevovovirGrab::cancelledCaptureGrabsNothing()
{
    const auto harness = prepare(QStringLiteral("cancel.localhost"), "return 1;");
    QVERIFY(harness);
    // The user stops while the check waits for the page.
    QTimer::singleShot(2500, harness->engine(),
                       [&harness] { harness->engine()->setPageShotCancelled(true); });
    qint64 elapsed = 0;
    const QImage image = grab(*harness, true, &elapsed);
    QVERIFY(image.isNull());
    QVERIFY2(elapsed < 10000, qPrintable(QString::number(elapsed)));
}

ENGINE_TEST_MAIN(TestVevovovirGrab)
#include "tst_vevovovirgrab.moc"
