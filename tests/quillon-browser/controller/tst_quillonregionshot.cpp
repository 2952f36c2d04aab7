/*
 * Takes a region screenshot of one half of a two-view window and checks that the evidence image
 * matches the same area of the window, pixel for pixel, at a device pixel ratio of 1.5. Each data
 * row names the view, the region in logical pixels and the expected region in device pixels. Both
 * views must show their own colour before the shot, so an image taken from the wrong half cannot
 * match.
 */
#include "capturesession.h"
#include "enginetestsupport.h"

#include "controller/quillon.h"

#include "foundation/enums.h"
#include "session/sessioninfo.h"

#include <QDir>
#include <QFileInfo>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

class TestQuillonRegionShot : public QObject
{
    Q_OBJECT

private slots:
    void regionInDevicePixels_data();
    void regionInDevicePixels();
};

void TestQuillonRegionShot::regionInDevicePixels_data()
{
    // The device numbers are the logical ones times 1.5 with the half dropped: 11, 21, 101, 51
    // become 16.5, 31.5, 151.5, 76.5 and so 16, 31, 151, 76.
    QTest::addColumn<bool>("split");
    QTest::addColumn<QRect>("logical");
    QTest::addColumn<QRect>("device");
    QTest::addColumn<QString>("sourceName");

    // Views of 260 logical pixels: the split view starts at x 260.
    QTest::newRow("main view") << false << QRect(11, 21, 101, 51) << QRect(16, 31, 151, 76)
                               << QStringLiteral("-PageSource.txt");
    // This is the same region moved right by one view: 260 + 11 = 271, and 271 * 1.5 = 406.5 gives
    // 406.
    QTest::newRow("split view") << true << QRect(271, 21, 101, 51) << QRect(406, 31, 151, 76)
                                << QStringLiteral("-PageSource-Right.txt");
}

void TestQuillonRegionShot::regionInDevicePixels()
{
    QFETCH(bool, split);
    QFETCH(QRect, logical);
    QFETCH(QRect, device);
    QFETCH(QString, sourceName);
    CaptureSession::Options options;
    options.views = 2;
    options.viewSize = QSize(260, 260);
    CaptureSession session(options);
    QVERIFY(session.isValid());
    // The device rectangles of the rows hold only for this ratio.
    QCOMPARE(session.window()->devicePixelRatio(), 1.5);
    QVERIFY(session.load(session.left(),
                         session.servePage(QStringLiteral("/l"),
                                           CaptureSession::checkerPage("#c00000"))));
    QVERIFY(session.load(session.right(),
                         session.servePage(QStringLiteral("/r"),
                                           CaptureSession::checkerPage("#0000c0"))));
    QVERIFY(CaptureSession::showsColour(session.left(), QColor(0xc0, 0, 0)));
    QVERIFY(CaptureSession::showsColour(session.right(), QColor(0, 0, 0xc0)));
    QQuickWebEngineView *view = split ? session.right() : session.left();
    Quillon *quillon = session.quillon();

    quillon->manualScreenshotWeb(QVariant::fromValue<QObject *>(session.grid()),
                                 QVariant::fromValue<QObject *>(view), logical.x(), logical.y(),
                                 logical.width(), logical.height());
    const QString evidenceId = session.fixture().session()->evidenceId();
    QCOMPARE(session.fixture().session()->evidenceType(), Enums::EvidenceType::Regionshot);
    QVERIFY(quillon->isBusy() && !quillon->canNavigate());
    QVERIFY(session.waitUntilIdle());
    // QImage equality also compares the pixel format, hence the conversion before the two are
    // compared.
    const QImage window =
        session.window()->grabWindow().copy(device).convertToFormat(QImage::Format_RGB32);

    QStringList files;
    const QImage shot = session.evidenceImage(evidenceId, &files);
    QVERIFY2(!shot.isNull(), qPrintable(files.join(u' ')));
    QCOMPARE(shot.size(), device.size());
    QCOMPARE(shot, window);
    QVERIFY2(files.contains(evidenceId + sourceName), qPrintable(files.join(u' ')));
}

ENGINE_TEST_MAIN(TestQuillonRegionShot)
#include "tst_quillonregionshot.moc"
