/*
 * Shows the live region selector over a plain coloured window on a real X server, once bare and
 * once with xcompmgr running. init() puts up the coloured window, openLive() loads the selector
 * into that window's QML engine, and the test grabs the screen until the expected colours appear.
 * It then clicks the button that takes the region and checks the emitted rectangle. The fixed
 * coordinates assume the 800 by 600 screen that main() asks for.
 */
#include "qmlrendering.h"
#include "xvfbtestmain.h"

#include <QProcess>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>

#include <memory>

namespace {

// Same colour as in DesktopDocument below; the two must be changed together.
const QColor Desktop(0x3A, 0x7D, 0x44);
const QColor Outline(0xF9, 0xC7, 0x12);
// The capture area and its pixels, and the region last taken: on screen (150, 100, 100, 50).
const QRectF Bounds(100, 50, 400, 300);
// Twice the size of Bounds, so one screen unit stands for two pixels.
const QSizeF Pixels(800, 600);
// Given in pixels of the capture area. On screen the left edge is 100 + 100 / 2 = 150 and the top
// is 50 + 100 / 2 = 100, while the size halves to 100 by 50.
const QRectF Region(100, 100, 200, 100);
// Inside the capture area, away from the outline and the toolbar.
const QPoint Seen(400, 300);

const QByteArray DesktopDocument = R"(
import QtQuick
Rectangle { color: "#3A7D44" }
)";

} // namespace

// The live screen region selector as a person meets it on an X11 desktop: a window that
// bypasses the window manager, see-through only where a compositing manager runs.
class TestScreenRegionSelectorDesktop : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void liveSelectionOverTheDesktop_data();
    void liveSelectionOverTheDesktop();

private:
    QQuickWindow *openLive();
    QImage screenGrab() const;

    // Owns the engine that the selector is created with, so it is declared first and destroyed
    // last.
    std::unique_ptr<QmlRendering> m_desktop;
    std::unique_ptr<QQuickWindow> m_selector;
};

void TestScreenRegionSelectorDesktop::init()
{
    const QSize screen = QGuiApplication::primaryScreen()->size();
    m_desktop = std::make_unique<QmlRendering>(QStringLiteral("sharedqml"), screen);
    m_desktop->view().setPosition(0, 0);
    QVERIFY2(m_desktop->loadInline(DesktopDocument), qPrintable(m_desktop->errors()));
    QVERIFY(QTest::qWaitForWindowExposed(&m_desktop->view()));
}

void TestScreenRegionSelectorDesktop::cleanup()
{
    // The selector goes first, while the engine it was created with still exists.
    m_selector.reset();
    m_desktop.reset();
}

QQuickWindow *TestScreenRegionSelectorDesktop::openLive()
{
    QQmlComponent component(m_desktop->view().engine(),
                            QUrl(QStringLiteral("qrc:/ScreenRegionSelector.qml")));
    // Initial properties are in place before the component completes, so the selector starts with
    // its area and region already known.
    const QVariantMap properties{{"liveSelection", true},
                                 {"confirmSelection", true},
                                 {"selectionBounds", Bounds},
                                 {"selectionPixelSize", Pixels},
                                 {"initialRegion", Region}};
    m_selector.reset(
        qobject_cast<QQuickWindow *>(component.createWithInitialProperties(properties)));
    if (!m_selector) {
        qWarning().noquote() << component.errorString();
        return nullptr;
    }
    QMetaObject::invokeMethod(m_selector.get(), "showForSelection");
    // The window stays owned by m_selector, so the pointer is good until cleanup().
    return m_selector.get();
}

QImage TestScreenRegionSelectorDesktop::screenGrab() const
{
    // Window 0 means the whole screen, so the grab shows what the X server displays and not just
    // the selector's own drawing.
    return QGuiApplication::primaryScreen()->grabWindow(0).toImage().convertToFormat(
        QImage::Format_RGB32);
}

void TestScreenRegionSelectorDesktop::liveSelectionOverTheDesktop_data()
{
    QTest::addColumn<bool>("composited");
    QTest::newRow("bare X server") << false;
    QTest::newRow("xcompmgr") << true;
}

void TestScreenRegionSelectorDesktop::liveSelectionOverTheDesktop()
{
    QFETCH(bool, composited);
    QProcess compositor;
    if (composited) {
        compositor.start(QStringLiteral("xcompmgr"), {});
        QVERIFY2(compositor.waitForStarted(), qPrintable(compositor.errorString()));
    }

    QQuickWindow *selector = openLive();
    QVERIFY(selector);
    QVERIFY(QTest::qWaitForWindowExposed(selector));
    // On X11 the selector bypasses the window manager and covers the screen by its geometry, so
    // its state is Windowed and not FullScreen.
    QVERIFY(selector->flags() & Qt::X11BypassWindowManagerHint);
    QCOMPARE(selector->visibility(), QWindow::Windowed);
    QCOMPARE(selector->geometry(), QGuiApplication::primaryScreen()->geometry());

    // The restored rectangle's outline is drawn either way.
    QImage shown;
    // Painting and compositing take their time, so the screen is grabbed again until it fits. The
    // last grab stays in "shown" for the picture saved below.
    QVERIFY(QTest::qWaitFor(
        [&] {
            shown = screenGrab();
            // The point lies on the region's left edge, x = 150, between its top at 100 and its
            // bottom at 150.
            const bool outlined = QmlRendering::sameColour(shown.pixelColor(150, 120), Outline, 8);
            const bool desktopSeen = QmlRendering::sameColour(shown.pixelColor(Seen), Desktop, 8);
            // With a compositor the desktop colour must show through; without one it must not.
            return outlined && desktopSeen == composited;
        },
        20000));
    const QString name = composited ? QStringLiteral("screen-region-live-xcompmgr")
                                    : QStringLiteral("screen-region-live-bare");
    shown.save(m_desktop->artifactFolder() + QLatin1Char('/') + name + QStringLiteral(".png"));
    if (!composited)
        qInfo().noquote() << "Without a compositing manager the capture area shows"
                          << QmlRendering::describe(shown, Seen);

    // What is taken does not depend on what shows.
    QSignalSpy selected(selector, SIGNAL(selected(QRectF)));
    auto *take = selector->findChild<QQuickItem *>(QStringLiteral("takeEvidenceButton"));
    QVERIFY(take);
    // mouseClick() expects window coordinates, so the button's centre is mapped from the item to
    // the scene.
    const QPointF centre = take->mapToScene(QPointF(take->width() / 2, take->height() / 2));
    QTest::mouseClick(selector, Qt::LeftButton, {}, centre.toPoint());
    QCOMPARE(selected.count(), 1);
    // The region comes back in pixels, exactly as it was handed in, and not in screen units.
    QCOMPARE(selected.constFirst().constFirst().toRectF(), Region);

    if (composited) {
        // Reached only when the checks above passed; after a failure the QProcess destructor kills
        // the compositor.
        compositor.terminate();
        QVERIFY(compositor.waitForFinished());
    }
}

int main(int argc, char **argv)
{
    return runOnOwnXvfb<TestScreenRegionSelectorDesktop>(argc, argv, QSize(800, 600));
}
#include "tst_screenregionselectordesktop.moc"
