#include "capturesession.h"
#include "enginetestsupport.h"
#include "messageboxanswerer.h"

#include "controller/quillon.h"

#include "foundation/enums.h"
#include "session/sessioninfo.h"

#include <QDir>
#include <QQmlApplicationEngine>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

namespace {

const QColor Accent(0xF9, 0xC7, 0x12);

// The web window's content as far as the selector relies on it: the capture area `grid`,
// the main browser `browser` whose current view is the session's left view (0 when it has
// no tab), and the selector above them, given its targets as the window's
// manual-screenshot action gives them: the main view, then the split view in the dual view.
const QByteArray Content = R"(
import QtQuick

Item {
    id: window
    objectName: "content"
    anchors.fill: parent
    property bool dual: true
    property var mainView: 0
    property var splitView: 0

    function openSelector() {
        const targets = [browser.currentTab()]
        if (dual)
            targets.push(splitView)
        selector.selectionTargets = targets
        selector.visible = true
    }

    Item {
        id: grid
        objectName: "grid"
        anchors.fill: parent
    }
    QtObject {
        id: browser
        function currentTab() { return window.mainView }
    }

    RectangleSelector {
        id: selector
        objectName: "selector"
        visible: false
        z: 20
    }
}
)";

bool containsColour(const QImage &image, const QColor &colour)
{
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAbs(image.pixelColor(x, y).red() - colour.red()) < 24
                && qAbs(image.pixelColor(x, y).green() - colour.green()) < 24
                && qAbs(image.pixelColor(x, y).blue() - colour.blue()) < 24)
                return true;
    return false;
}

} // namespace

// The rectangle selector over the real browsers' views in the dual view (each bound to its
// side's profile by the controller), taking its regions through the real controller and
// evidence recorder, at a device pixel ratio of 1.5.
class TestRectangleSelectorWeb : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void takesExactlyTheRegion_data();
    void takesExactlyTheRegion();
    void drawingStopsAtTheLeftViewsEdge();
    void regionComesBackOverAnotherTab();
    void nothingIsDrawnWithoutATab();

private:
    void showPages();
    QQuickItem *selector() const;
    QRectF highlight() const;
    void openSelector();
    void drag(const QPoint &from, const QPoint &to);
    void clickChild(const char *objectName);
    QImage grab(const QString &name);

    std::unique_ptr<CaptureSession> m_session;
    QPointer<QQuickItem> m_content;
};

void TestRectangleSelectorWeb::initTestCase()
{
    CaptureSession::Options options;
    // Both sides' profiles, as the dual view has them.
    options.views = 2;
    options.viewSize = QSize(320, 360);
    m_session = std::make_unique<CaptureSession>(options);
    QVERIFY(m_session->isValid());
    QCOMPARE(m_session->window()->devicePixelRatio(), 1.5);
    const QUrl left =
        m_session->servePage(QStringLiteral("/left"), CaptureSession::checkerPage("#c00000"));
    const QUrl right =
        m_session->servePage(QStringLiteral("/right"), CaptureSession::checkerPage("#0000c0"));
    QVERIFY(m_session->load(m_session->left(), left));
    QVERIFY(m_session->load(m_session->right(), right));
    QVERIFY(CaptureSession::showsColour(m_session->left(), QColor(0xc0, 0, 0)));
    QVERIFY(CaptureSession::showsColour(m_session->right(), QColor(0, 0, 0xc0)));
}

void TestRectangleSelectorWeb::init()
{
    QQmlComponent component(m_session->fixture().engine());
    component.setData(Content, QUrl(QStringLiteral("qrc:/RegionContent.qml")));
    QObject *object = component.beginCreate(m_session->fixture().engine()->rootContext());
    m_content = qobject_cast<QQuickItem *>(object);
    QVERIFY2(m_content, qPrintable(component.errorString()));
    m_content->setParentItem(m_session->window()->contentItem());
    m_content->setZ(m_session->grid()->z() + 1);
    component.completeCreate();
}

void TestRectangleSelectorWeb::cleanup()
{
    delete m_content.data();
}

void TestRectangleSelectorWeb::cleanupTestCase()
{
    m_session.reset();
}

// The views as the content's browsers show them: the main one's current tab and the split one.
void TestRectangleSelectorWeb::showPages()
{
    m_content->setProperty("mainView", QVariant::fromValue<QObject *>(m_session->left()));
    m_content->setProperty("splitView", QVariant::fromValue<QObject *>(m_session->right()));
}

QQuickItem *TestRectangleSelectorWeb::selector() const
{
    return m_content->findChild<QQuickItem *>(QStringLiteral("selector"));
}

QRectF TestRectangleSelectorWeb::highlight() const
{
    auto *item = selector()->property("highlightItem").value<QQuickItem *>();
    return item ? QRectF(item->position(), item->size()) : QRectF();
}

void TestRectangleSelectorWeb::openSelector()
{
    QMetaObject::invokeMethod(m_content, "openSelector");
}

void TestRectangleSelectorWeb::drag(const QPoint &from, const QPoint &to)
{
    QQuickWindow *window = m_session->window();
    QTest::mousePress(window, Qt::LeftButton, {}, from);
    QTest::mouseMove(window, (from + to) / 2);
    QTest::mouseMove(window, to);
    QTest::mouseRelease(window, Qt::LeftButton, {}, to);
}

void TestRectangleSelectorWeb::clickChild(const char *objectName)
{
    auto *button = selector()->findChild<QQuickItem *>(QString::fromLatin1(objectName));
    QVERIFY(button);
    const QPointF centre = button->mapToScene(QPointF(button->width() / 2, button->height() / 2));
    QTest::mouseClick(m_session->window(), Qt::LeftButton, {}, centre.toPoint());
}

QImage TestRectangleSelectorWeb::grab(const QString &name)
{
    const QImage image = m_session->window()->grabWindow();
    QString folder = qEnvironmentVariable("NORVA_TEST_ARTIFACTS");
    if (folder.isEmpty())
        folder = QStringLiteral(TEST_ARTIFACTS);
    QDir().mkpath(folder);
    image.save(folder + QLatin1Char('/') + name + QStringLiteral(".png"));
    return image;
}

void TestRectangleSelectorWeb::takesExactlyTheRegion_data()
{
    QTest::addColumn<QRect>("logical");
    QTest::addColumn<QRect>("device");
    QTest::addColumn<QString>("sourceName");
    // Views of 320 logical pixels: the right one starts at x 320. The controller drops the
    // fractions of the scaled rectangle.
    QTest::newRow("left-view") << QRect(21, 31, 101, 51) << QRect(31, 46, 151, 76)
                               << QStringLiteral("-PageSource.txt");
    QTest::newRow("right-view") << QRect(341, 41, 121, 61) << QRect(511, 61, 181, 91)
                                << QStringLiteral("-PageSource-Right.txt");
}

// The evidence is the window's own pixels of the rectangle at the device pixel ratio, with
// no trace of the selector in it.
void TestRectangleSelectorWeb::takesExactlyTheRegion()
{
    QFETCH(QRect, logical);
    QFETCH(QRect, device);
    QFETCH(QString, sourceName);
    showPages();
    openSelector();
    drag(logical.topLeft(), logical.topLeft() + QPoint(logical.width(), logical.height()));
    QVERIFY(selector()->property("finishing").toBool());
    QCOMPARE(highlight(), QRectF(logical));
    grab(QStringLiteral("rectangle-selector-web-") + QTest::currentDataTag());

    clickChild("takeEvidenceButton");
    QVERIFY(!selector()->isVisible());
    const QString evidenceId = m_session->fixture().session()->evidenceId();
    QCOMPARE(m_session->fixture().session()->evidenceType(), Enums::EvidenceType::Regionshot);
    QVERIFY(m_session->waitUntilIdle());

    const QImage window =
        m_session->window()->grabWindow().copy(device).convertToFormat(QImage::Format_RGB32);
    QStringList files;
    const QImage shot = m_session->evidenceImage(evidenceId, &files);
    QVERIFY2(!shot.isNull(), qPrintable(files.join(u' ')));
    QCOMPARE(shot.size(), device.size());
    QCOMPARE(shot, window);
    QVERIFY2(!containsColour(shot, Accent), "no outline, handle, toolbar or crosshair");
    QVERIFY2(files.contains(evidenceId + sourceName), qPrintable(files.join(u' ')));
}

void TestRectangleSelectorWeb::drawingStopsAtTheLeftViewsEdge()
{
    showPages();
    openSelector();
    drag(QPoint(250, 100), QPoint(500, 200));
    QCOMPARE(highlight(), QRectF(250, 100, 70, 100));
    grab(QStringLiteral("rectangle-selector-web-clamped"));
}

// Shown again, the region is back at its place relative to the view now at the same index,
// here another view.
void TestRectangleSelectorWeb::regionComesBackOverAnotherTab()
{
    showPages();
    openSelector();
    drag(QPoint(40, 50), QPoint(140, 120));
    clickChild("takeEvidenceButton");
    QVERIFY(m_session->waitUntilIdle());

    // The main browser now shows the split side's view, as after a change of tab.
    m_content->setProperty("mainView", QVariant::fromValue<QObject *>(m_session->right()));
    m_content->setProperty("dual", false);
    openSelector();
    QVERIFY(selector()->property("finishing").toBool());
    QCOMPARE(selector()->property("activeSelectionTarget").value<QQuickItem *>(),
             static_cast<QQuickItem *>(m_session->right()));
    QCOMPARE(highlight(), QRectF(360, 50, 100, 70));
    grab(QStringLiteral("rectangle-selector-web-restored"));
    clickChild("deleteAreaButton");
    QVERIFY(!selector()->isVisible());
}

void TestRectangleSelectorWeb::nothingIsDrawnWithoutATab()
{
    m_content->setProperty("dual", false);
    m_content->setProperty("mainView", 0);
    openSelector();
    drag(QPoint(50, 50), QPoint(150, 150));
    QCOMPARE(highlight(), QRectF());
    QVERIFY(selector()->isVisible());
}

// A widgets application: QTest's pointer functions take the application for one when widgets are linked.
ENGINE_WIDGETS_TEST_MAIN(TestRectangleSelectorWeb)
#include "tst_rectangleselectorweb.moc"
