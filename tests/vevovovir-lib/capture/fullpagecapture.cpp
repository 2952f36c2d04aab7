/*
 * Runs a full-page capture in the harness's left view and checks the images collected there. run
 * returns at the finishing callback or the time-out; verifyImages then checks each image alone
 * and, through RowPage::assemble, all of them as one page. It expects exactly one finish and
 * indexes from 0, so the harness must have made one capture only.
 */
#include "fullpagecapture.h"

#include "captureharness.h"
#include "controllerdownloads.h"
#include "rowpage.h"

#include "capture/vevovovir.h"
#include "session/sessioninfo.h"

#include <QDir>
#include <QQuickWebEngineProfile>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>

namespace FullPageCapture {

bool run(CaptureHarness &harness, const QUrl &url, int timeoutMs, bool expand)
{
    if (!harness.load(harness.left(), url))
        return false;
    // The controller's download handler takes the capture's MHTML save, as in the
    // browser: a save left unanswered holds the capture for its whole bound.
    QTemporaryDir downloads;
    // Declared after the temporary folder, so it is destroyed first and the folder outlives it.
    ControllerDownloads controller(harness.engine(), harness.left()->profile(), downloads.path(),
                                   harness.session()->evidenceId());
    harness.setGate(true);
    Vevovovir *engine = harness.engine();
    engine->setAutoScrollParameters(true, false, expand, false, false, 0);
    engine->fullPageshot(QVariant::fromValue<QObject *>(harness.left()), QVariant(),
                         QVariant::fromValue<QObject *>(harness.grid()));
    return harness.waitForFinishes(1, timeoutMs);
}

void verifyImages(const CaptureHarness &harness, int pageHeight)
{
    QVERIFY(!harness.images.isEmpty());
    for (int n = 0; n < harness.images.size(); ++n) {
        const CaptureHarness::Image &image = harness.images.at(n);
        QCOMPARE(image.type, Enums::EvidenceType::Pageshot);
        // Indexes run from 0 without gaps, in the order of arrival.
        QCOMPARE(image.index, n);
        QVERIFY(!image.last);
        QCOMPARE(image.image.width(), int(harness.left()->width()));
        // The stamp comes on top of the shot: at most 3200 + 30 = 3230 rows.
        QVERIFY(image.image.height() <= ShotHeight + Header);
        // The stamp: white with text, no page row in it.
        QCOMPARE(image.image.pixel(image.image.width() - 1, 0), qRgb(255, 255, 255));
        // Sampled in the middle of the columns that code the row; -1 means the pixel codes none.
        for (int y = 0; y < Header; ++y)
            QCOMPARE(RowPage::rowOf(image.image.pixel(RowPage::RowsWidth / 2, y)), -1);
    }
    // Tops lie 3000 rows apart but a shot may hold 3200, so neighbours can share up to 200 rows:
    // image 0 may reach row 3199 while image 1 starts at row 3000.
    const RowPage::Assembly assembly =
        RowPage::assemble(imagesOf(harness), Step, Header, pageHeight);
    QVERIFY2(assembly.fault.isEmpty(), qPrintable(assembly.fault));
    QCOMPARE(harness.finishes.size(), 1);
    QCOMPARE(harness.engine()->endStatus(), Vevovovir::CompletedScroll);
    // The view is given back at its own size.
    QCOMPARE(harness.left()->height(), double(harness.window()->height()));
}

QList<QImage> imagesOf(const CaptureHarness &harness)
{
    QList<QImage> images;
    for (const CaptureHarness::Image &image : harness.images)
        images.append(image.image);
    return images;
}

void keepImages(const CaptureHarness &harness, const QString &name)
{
    const QString folder = qEnvironmentVariable("CAPTURE_KEEP_OUTPUT");
    if (folder.isEmpty())
        return;
    QDir().mkpath(folder);
    // With the name "long", image 0 is written as long-0.png.
    for (const CaptureHarness::Image &image : harness.images)
        image.image.save(QStringLiteral("%1/%2-%3.png").arg(folder, name).arg(image.index));
}

} // namespace FullPageCapture
