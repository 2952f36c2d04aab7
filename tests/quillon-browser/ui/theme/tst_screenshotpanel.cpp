#include "qmlrendering.h"
#include "screenshotflag.h"

#include <QQmlContext>
#include <QQuickItem>
#include <QTest>

namespace {

// A panel placed in a window as the browser's windows place theirs: its flag bound to the
// controller's capture flag, its colours to its own theme, its themed controls' flags to its
// own. One dialog button is left unbound, as the screens leave theirs.
const QByteArray Document = R"(
import QtQuick
Item {
    Rectangle {
        id: panel
        property bool screenshotMode: quillon.isScreenshot
        x: 10; y: 10; width: 340; height: 120
        color: panelTheme.panelBackground
        border.color: panelTheme.border
        ForensicPanelTheme { id: panelTheme; screenshotMode: panel.screenshotMode }

        XAPTDialogButton { x: 10; y: 10; text: "Cancel"; screenshotMode: panel.screenshotMode }
        XAPTDialogButton {
            x: 120; y: 10; text: "OK"; primary: true; screenshotMode: panel.screenshotMode
        }
        XAPTDialogButton { x: 230; y: 10; text: "Later" }
        CustomButton { x: 10; y: 60; width: 100; height: 35; visualImageSource: "qrc:/svg/go" }
        QuillonCombo {
            x: 120; y: 60; width: 200; model: ["One", "Two"]; placeholderText: "Domain"
            screenshotMode: panel.screenshotMode
        }
    }
}
)";

} // namespace

class TestScreenshotPanel : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void followsCaptureFlagAndBack_data();
    void followsCaptureFlagAndBack();

private:
    QImage grabPhase(const QString &phase);

    std::unique_ptr<QmlRendering> m_rendering;
    ScreenshotFlag m_quillon;
};

void TestScreenshotPanel::init()
{
    m_quillon.setScreenshot(false);
    m_rendering = std::make_unique<QmlRendering>(QStringLiteral("theme"), QSize(360, 140));
    m_rendering->rootContext()->setContextProperty(QStringLiteral("quillon"), &m_quillon);
    QVERIFY2(m_rendering->loadInline(Document), qPrintable(m_rendering->errors()));
}

void TestScreenshotPanel::cleanup()
{
    m_rendering.reset();
}

QImage TestScreenshotPanel::grabPhase(const QString &phase)
{
    return m_rendering->grabSettled(QStringLiteral("screenshotpanel-%1-%2")
                                 .arg(QString::fromLatin1(QTest::currentDataTag()), phase));
}

// Each row is one element of the panel, sampled inside its fill; nested themed controls
// that the panel hands its flag join the table.
void TestScreenshotPanel::followsCaptureFlagAndBack_data()
{
    QTest::addColumn<QPoint>("point");
    QTest::addColumn<QColor>("normal");
    QTest::addColumn<QColor>("capturing");

    const QColor white(Qt::white), black(Qt::black);
    QTest::newRow("panel") << QPoint(200, 110) << QColor(0x0A182B) << white;
    QTest::newRow("panel-border") << QPoint(200, 10) << QColor(0x42699A) << black;
    QTest::newRow("cancel") << QPoint(26, 36) << QColor(0x14243A) << white;
    QTest::newRow("cancel-border") << QPoint(70, 20) << QColor(0x355D93) << black;
    QTest::newRow("ok") << QPoint(136, 36) << QColor(0xF9C712) << white;
    QTest::newRow("ok-border") << QPoint(180, 20) << QColor(0xFFE066) << black;
    QTest::newRow("unbound") << QPoint(246, 36) << QColor(0x14243A) << QColor(0x14243A);
    QTest::newRow("icon") << QPoint(64, 87) << QColor(0xD8E5F7) << black;
    // The combo's field: its translucent fill over the panel, white while capturing.
    QTest::newRow("combo-field") << QPoint(260, 100) << QColor(0x0A1628) << white;
}

void TestScreenshotPanel::followsCaptureFlagAndBack()
{
    QFETCH(QPoint, point);
    QFETCH(QColor, normal);
    QFETCH(QColor, capturing);

    const QImage before = grabPhase(QStringLiteral("normal"));
    QVERIFY2(QmlRendering::sameColour(before.pixelColor(point), normal),
             qPrintable(QmlRendering::describe(before, point)));

    m_quillon.setScreenshot(true);
    const QImage during = grabPhase(QStringLiteral("capturing"));
    QVERIFY2(QmlRendering::sameColour(during.pixelColor(point), capturing),
             qPrintable(QmlRendering::describe(during, point)));

    m_quillon.setScreenshot(false);
    const QImage after = grabPhase(QStringLiteral("after"));
    QCOMPARE(after, before);
}

QTEST_MAIN(TestScreenshotPanel)
#include "tst_screenshotpanel.moc"
