/*
 * Checks, with a real window and pointer on a separate X display, that a dismissed tip stays
 * hidden until the pointer leaves its button and enters again. One test runs for four ways of
 * dismissal: it opens the tip by hovering, dismisses it, rests on the button past the delay, then
 * leaves and returns. The tip is bound to the button's own hover, which stays true while the
 * pointer rests, so only the tip's own flag can keep it hidden.
 */
#include "qmlrendering.h"
#include "xvfbtestmain.h"

#include <QQuickItem>
#include <QTest>
#include <QWindow>

namespace {

// A button explained by a tip that follows the button's own hover, as the screens' buttons do.
const QByteArray Document = R"(
import QtQuick
import QtQuick.Controls
Item {
    Button {
        id: control
        objectName: "control"
        x: 150; y: 120; width: 60; height: 30
        hoverEnabled: true
        RRToolTip {
            objectName: "tip"
            delay: 100
            text: "Stop the acquisition"
            visible: control.hovered
        }
    }
}
)";

const QPoint ControlCentre(180, 135);
const QPoint Away(20, 20);
const int PastDelayMs = 300;

enum class Dismissal { Click, Space, OtherWindow, Hiding };

} // namespace

// The tip under the real pointer of an Xvfb display of the test's own: the pointer enters,
// rests and leaves as a person's does, and activation really moves to another window.
class TestRRToolTipDesktop : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void staysHiddenUntilPointerReenters_data();
    void staysHiddenUntilPointerReenters();

private:
    QQuickItem *control() const { return m_rendering->item(QStringLiteral("control")); }
    QObject *tip() const { return control()->findChild<QObject *>(QStringLiteral("tip")); }
    // Reads "visible", not "opened": a tip still on its way in is not opened yet but is already
    // shown.
    bool tipShown() const { return tip()->property("visible").toBool(); }
    bool tipOpens() const
    {
        return QTest::qWaitFor([this] { return tip()->property("opened").toBool(); }, 3000);
    }
    void pointTo(const QPoint &local) const { m_rendering->movePointer(local); }
    bool dismiss(Dismissal dismissal);
    bool activateOtherWindowAndBack();

    std::unique_ptr<QmlRendering> m_rendering;
};

void TestRRToolTipDesktop::init()
{
    m_rendering = std::make_unique<QmlRendering>(QStringLiteral("theme"), QSize(360, 260));
    m_rendering->view().setPosition(100, 100);
    QVERIFY2(m_rendering->loadInline(Document), qPrintable(m_rendering->errors()));
    m_rendering->view().requestActivate();
    QVERIFY(QTest::qWaitForWindowActive(&m_rendering->view()));
    // Every row ends with the pointer on the button's centre, so the next one has to start by
    // moving it off; otherwise there might be no fresh entry to open the tip.
    pointTo(Away);
}

void TestRRToolTipDesktop::cleanup()
{
    m_rendering.reset();
}

bool TestRRToolTipDesktop::activateOtherWindowAndBack()
{
    // Beside the first window, away from the pointer, so only the activation moves.
    QWindow other;
    // The first window covers x from 100 to 460, so this one at 600 does not overlap it.
    other.setGeometry(600, 100, 120, 80);
    other.show();
    other.requestActivate();
    if (!QTest::qWaitForWindowActive(&other) || m_rendering->view().isActive())
        return false;
    // Read while the other window is active, before activation returns, so that it shows the
    // effect of losing activation and not of regaining it.
    const bool dismissed = !tipShown();
    m_rendering->view().requestActivate();
    return QTest::qWaitForWindowActive(&m_rendering->view()) && dismissed;
}

// Returns true only if the tip is hidden right after the action, without waiting for it.
bool TestRRToolTipDesktop::dismiss(Dismissal dismissal)
{
    QQuickView &view = m_rendering->view();
    switch (dismissal) {
    case Dismissal::Click:
        QTest::mouseClick(&view, Qt::LeftButton, {}, ControlCentre);
        break;
    case Dismissal::Space:
        // The key goes to the item with focus, so the button needs it first.
        control()->forceActiveFocus();
        QTest::keyClick(&view, Qt::Key_Space);
        break;
    case Dismissal::OtherWindow:
        return activateOtherWindowAndBack();
    case Dismissal::Hiding:
        control()->setVisible(false);
        // Checked here and again at the end: the tip must go with the button and must not return
        // when the button does.
        if (tipShown())
            return false;
        control()->setVisible(true);
        break;
    }
    return !tipShown();
}

void TestRRToolTipDesktop::staysHiddenUntilPointerReenters_data()
{
    QTest::addColumn<Dismissal>("dismissal");
    QTest::newRow("click") << Dismissal::Click;
    QTest::newRow("space on the focused button") << Dismissal::Space;
    QTest::newRow("activation moves to another window") << Dismissal::OtherWindow;
    QTest::newRow("hidden and shown again") << Dismissal::Hiding;
}

void TestRRToolTipDesktop::staysHiddenUntilPointerReenters()
{
    QFETCH(Dismissal, dismissal);
    pointTo(ControlCentre);
    QVERIFY(tipOpens());
    const QString tag = QString::fromLatin1(QTest::currentDataTag()).replace(' ', '-');
    m_rendering->grab(QStringLiteral("rrtooltip-desktop-before-%1").arg(tag));

    QVERIFY(dismiss(dismissal));
    // The pointer rests on the button, whose hover the tip's caller still sees.
    pointTo(ControlCentre + QPoint(2, 0));
    QTest::qWait(PastDelayMs);
    // Proves that the tip's condition still holds, so its absence below is due to the dismissal
    // and not to a lost hover.
    QVERIFY(control()->property("hovered").toBool());
    QVERIFY(!tipShown());
    QVERIFY(tip()->property("dismissedUntilNextHover").toBool());
    m_rendering->grab(QStringLiteral("rrtooltip-desktop-resting-%1").arg(tag));

    pointTo(Away);
    // The leave must have arrived before the pointer returns, or the two moves might not count as
    // a new entry.
    QTRY_VERIFY(!control()->property("hovered").toBool());
    pointTo(ControlCentre);
    QVERIFY(tipOpens());
}

// Replaces QTEST_MAIN, whose application would connect to whatever display the environment names.
int main(int argc, char **argv)
{
    return runOnOwnXvfb<TestRRToolTipDesktop>(argc, argv);
}

#include "tst_rrtooltipdesktop.moc"
