/*
 * Takes the button through hover, click, rest and re-entry with the pointer of an X display, moved
 * by movePointer, while the click itself is sent by Qt Test. The window must be active before the
 * pointer moves. Looks are judged by the fill colour alone, and the tip by its properties.
 */
#include "chromeiconbuttonplaces.h"
#include "qmlrendering.h"
#include "xvfbtestmain.h"

#include <QQuickItem>
#include <QSignalSpy>
#include <QTest>

namespace {

const QByteArray Document = R"(
import QtQuick
Item {
    ChromeIconButton {
        objectName: "button"
        x: 16; y: 16
        symbol: "X"
        toolTipText: "Close the tab"
    }
}
)";

using namespace ChromeIconButtonPlaces;
// Exceeds the delay of 100 that init gives the tip.
const int PastDelayMs = 300;

} // namespace

// The button under the real pointer of an Xvfb display of the test's own.
class TestChromeIconButtonDesktop : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void clickHidesHoverAndTipUntilPointerReenters();

private:
    QQuickItem *button() const { return m_rendering->item(QStringLiteral("button")); }
    QObject *tip() const { return button()->findChild<QObject *>(QStringLiteral("rrToolTip")); }
    bool tipOpens() const
    {
        return QTest::qWaitFor([this] { return tip()->property("opened").toBool(); }, 3000);
    }
    bool looksHovered(const QString &name)
    {
        const QImage image = m_rendering->grabSettled(name);
        return QmlRendering::sameColour(image.pixelColor(FillPoint), HoverFill);
    }

    std::unique_ptr<QmlRendering> m_rendering;
};

void TestChromeIconButtonDesktop::init()
{
    m_rendering = std::make_unique<QmlRendering>(QStringLiteral("chrome"), QSize(140, 90));
    m_rendering->view().setPosition(100, 100);
    QVERIFY2(m_rendering->loadInline(Document), qPrintable(m_rendering->errors()));
    m_rendering->view().requestActivate();
    // Activation is up to the display and arrives later, so it is waited for and not assumed.
    QVERIFY(QTest::qWaitForWindowActive(&m_rendering->view()));
    tip()->setProperty("delay", 100);
    // Parks the pointer off the button, so that the case's first move to Centre is a real entry.
    m_rendering->movePointer(Away);
}

void TestChromeIconButtonDesktop::cleanup()
{
    m_rendering.reset();
}

void TestChromeIconButtonDesktop::clickHidesHoverAndTipUntilPointerReenters()
{
    QSignalSpy clicks(button(), SIGNAL(clicked()));
    m_rendering->movePointer(Centre);
    QVERIFY(tipOpens());
    QVERIFY(looksHovered(QStringLiteral("chromeiconbutton-desktop-hovered")));

    QTest::mouseClick(&m_rendering->view(), Qt::LeftButton, {}, Centre);
    QCOMPARE(clicks.size(), 1);
    // A small move within the button: it produces pointer events without an exit, which must not
    // end the suppression.
    m_rendering->movePointer(Centre + QPoint(2, 1));
    QTest::qWait(PastDelayMs);
    QVERIFY(!tip()->property("visible").toBool());
    QVERIFY(!looksHovered(QStringLiteral("chromeiconbutton-desktop-resting-after-click")));

    m_rendering->movePointer(Away);
    // Retried because the pointer's move reaches the window through the display's event queue.
    QTRY_VERIFY(!button()->property("suppressHoverUntilExit").toBool());
    m_rendering->movePointer(Centre);
    QVERIFY(tipOpens());
    QVERIFY(looksHovered(QStringLiteral("chromeiconbutton-desktop-reentered")));
}

int main(int argc, char **argv)
{
    return runOnOwnXvfb<TestChromeIconButtonDesktop>(argc, argv);
}

#include "tst_chromeiconbuttondesktop.moc"
