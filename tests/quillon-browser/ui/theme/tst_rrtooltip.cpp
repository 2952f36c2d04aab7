/*
 * Drives a tooltip through its whole life in an offscreen-style test scene: the opening delay,
 * placement, colours, wrapping, dismissal and the late making of its content. Before each test
 * init() loads a 60 by 30 control with a tip bound to its mouse area. The tests then set
 * properties on the tip, hover the control, wait for the tip to open and inspect it. Properties
 * have to be set before the hover, since that starts the delay. Tests that need another document,
 * or must watch the loading itself, build a rendering of their own.
 */
#include "qmlrendering.h"

#include <QElapsedTimer>
#include <QFontMetricsF>
#include <QQuickItem>
#include <QRegularExpression>
#include <QTest>

namespace {

// A control with a mouse area of its own, as the screens' buttons have, explained by a tip
// that follows the pointer over it.
const QByteArray Document = R"(
import QtQuick
Item {
    Rectangle {
        id: control
        objectName: "control"
        x: 150; y: 120; width: 60; height: 30
        color: "#333333"
        MouseArea { id: area; anchors.fill: parent; hoverEnabled: true }
        RRToolTip {
            objectName: "tip"
            text: "Stop the acquisition"
            visible: area.containsMouse
        }
    }
}
)";

// A long list in which every row declares a tip, all rows made at once.
const QByteArray ListDocument = R"(
import QtQuick
Column {
    Repeater {
        model: 500
        Rectangle {
            width: 200; height: 20
            color: "#333333"
            MouseArea { id: rowArea; anchors.fill: parent; hoverEnabled: true }
            RRToolTip {
                objectName: "rowTip"
                delay: 100
                text: "Row " + index
                visible: rowArea.containsMouse
            }
        }
    }
}
)";

// The middle of the control: 150 + 60 / 2 and 120 + 30 / 2. Tests that move the control work out
// their own point.
const QPoint ControlCentre(180, 135);
// Tests of what follows the opening shorten the delay, and wait past it.
const int ShortDelayMs = 100;
// Three times the short delay, so a tip that was going to open would have done so before a test
// claims that it stayed hidden.
const int PastShortDelayMs = 300;

} // namespace

class TestRRToolTip : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void opensAfterDelayAboveOrBelow_data();
    void opensAfterDelayAboveOrBelow();
    void drawsPaletteOfItsMode_data();
    void drawsPaletteOfItsMode();
    void capsWidthAndWraps_data();
    void capsWidthAndWraps();
    void linesAsWideAsTheLongest();
    void pressKeepsTipHiddenUntilNextEntry_data();
    void pressKeepsTipHiddenUntilNextEntry();
    void pressCancelsPendingTip();
    void controlShownAgainOpensOnNewEntry_data();
    void controlShownAgainOpensOnNewEntry();
    void disablingOrHidingAnchorDismisses_data();
    void disablingOrHidingAnchorDismisses();
    void makesContentOnlyWhenFirstShown();
    void listMakesOnlyTheShownTipsContent();
    void showsTextInItsFormat_data();
    void showsTextInItsFormat();
    void anchorWithoutPressOrClickRaisesNoError();
    void observerMovesWithAnchor();
    void quillonTextElidesRight();

private:
    QQuickItem *control() const { return m_rendering->item(QStringLiteral("control")); }
    // Looked up anew at each call, because init() replaces the whole scene for every test and data
    // row. The result is a plain QObject, so the tests reach the tip through its property names.
    QObject *tip() const { return control()->findChild<QObject *>(QStringLiteral("tip")); }
    bool opensAfterDelay();
    // Call it before hovering. Tests that measure or interrupt the tip's own delay leave it out.
    void shortenDelay() { tip()->setProperty("delay", ShortDelayMs); }

    std::unique_ptr<QmlRendering> m_rendering;
};

void TestRRToolTip::init()
{
    m_rendering = std::make_unique<QmlRendering>(QStringLiteral("theme"), QSize(360, 260));
    QVERIFY2(m_rendering->loadInline(Document), qPrintable(m_rendering->errors()));
    QVERIFY(tip());
}

void TestRRToolTip::cleanup()
{
    m_rendering.reset();
}

// Waits for "opened" rather than "visible": a popup counts as opened once its enter transition is
// over, so size, position and pixels have settled when this returns true. It returns as soon as
// that happens; 2000 ms is only the limit after which it gives false.
bool TestRRToolTip::opensAfterDelay()
{
    return QTest::qWaitFor([this] { return tip()->property("opened").toBool(); }, 2000);
}

void TestRRToolTip::opensAfterDelayAboveOrBelow_data()
{
    QTest::addColumn<bool>("below");
    QTest::newRow("above") << false;
    QTest::newRow("below") << true;
}

void TestRRToolTip::opensAfterDelayAboveOrBelow()
{
    QFETCH(bool, below);
    tip()->setProperty("below", below);
    QElapsedTimer hovering;
    m_rendering->hover(ControlCentre);
    // The clock starts once the hover has been sent, so the reading may fall a little short of the
    // real delay; hence a lower bound instead of an exact time.
    hovering.start();
    QVERIFY(opensAfterDelay());
    QVERIFY2(hovering.elapsed() >= 450, qPrintable(QString::number(hovering.elapsed())));

    const qreal width = tip()->property("width").toReal();
    const qreal height = tip()->property("height").toReal();
    // Positions are relative to the control. A tip 140 wide lies at (60 - 140) / 2 = -40, centred
    // on the 60 pixels of the control.
    QCOMPARE(tip()->property("x").toReal(), qreal(qRound((60 - width) / 2)));
    // A gap of 6 pixels either way: below, 30 for the control's height plus 6; above, a tip 34
    // high starts at -40 and so ends at -6.
    QCOMPARE(tip()->property("y").toReal(), below ? 36.0 : -height - 6);
    // With a timeout of -1 a tooltip does not close by itself after a while.
    QCOMPARE(tip()->property("timeout").toInt(), -1);
    const QString tag = QString::fromLatin1(QTest::currentDataTag());
    m_rendering->grab(QStringLiteral("rrtooltip-%1").arg(tag));
}

void TestRRToolTip::drawsPaletteOfItsMode_data()
{
    QTest::addColumn<bool>("screenshot");
    QTest::addColumn<QColor>("fill");
    QTest::addColumn<QColor>("border");
    QTest::addColumn<QColor>("text");

    QTest::newRow("normal") << false << QColor(0x10233C) << QColor(0xF9C712) << QColor(0xEAF2FF);
    QTest::newRow("screenshot") << true << QColor(Qt::white) << QColor(Qt::black)
                                << QColor(Qt::black);
}

void TestRRToolTip::drawsPaletteOfItsMode()
{
    shortenDelay();
    QFETCH(bool, screenshot);
    QFETCH(QColor, fill);
    QFETCH(QColor, border);
    QFETCH(QColor, text);

    tip()->setProperty("screenshotMode", screenshot);
    m_rendering->hover(ControlCentre);
    QVERIFY(opensAfterDelay());
    const QImage image = m_rendering->grab(
        QStringLiteral("rrtooltip-palette-%1").arg(QString::fromLatin1(QTest::currentDataTag())));

    // The tip in window coordinates: the control stands at (150, 120).
    const QRect popup(150 + tip()->property("x").toInt(), 120 + tip()->property("y").toInt(),
                      tip()->property("width").toInt(), tip()->property("height").toInt());
    // Four pixels in from the left edge lies past the border and still within the padding before
    // the text.
    const QPoint inFill(popup.left() + 4, popup.center().y());
    const QPoint onBorder(popup.center().x(), popup.top());
    QVERIFY2(QmlRendering::sameColour(image.pixelColor(inFill), fill),
             qPrintable(QmlRendering::describe(image, inFill)));
    QVERIFY2(QmlRendering::sameColour(image.pixelColor(onBorder), border),
             qPrintable(QmlRendering::describe(image, onBorder)));
    // Two pixels are cut from each side to keep the border out of the search. In the screenshot
    // row border and text are both black, so the border alone would otherwise satisfy the check
    // for text.
    const QRect inner = popup.adjusted(2, 2, -2, -2);
    QVERIFY(!QmlRendering::boundsOf(image, text, 24, inner).isEmpty());
}

void TestRRToolTip::capsWidthAndWraps_data()
{
    QTest::addColumn<QSize>("windowSize");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("width");

    // Eighty letters without a space offer no word boundary, so the text fits the cap only if it
    // may break inside a word.
    const QString longWord(80, QLatin1Char('W'));
    const QString sentence = QStringLiteral("a long explanation ").repeated(8);
    QTest::newRow("sentence capped at 340") << QSize(600, 260) << sentence << 340;
    QTest::newRow("word broken anywhere") << QSize(600, 260) << longWord << 340;
    // Here the window sets the limit instead of the cap of 340: 200 - 12 = 188.
    QTest::newRow("window narrower than text") << QSize(200, 260) << sentence << 188;
}

void TestRRToolTip::capsWidthAndWraps()
{
    shortenDelay();
    QFETCH(QSize, windowSize);
    QFETCH(QString, text);
    QFETCH(int, width);

    m_rendering->view().resize(windowSize);
    // Keeps the 60 pixel control in the middle of the resized window: x = 270 for a width of 600,
    // x = 70 for 200. The hover below aims at the same middle, so both must follow the window's
    // width.
    control()->setX(windowSize.width() / 2 - 30);
    tip()->setProperty("text", text);
    m_rendering->hover(QPoint(windowSize.width() / 2, 135));
    QVERIFY(opensAfterDelay());

    QCOMPARE(tip()->property("width").toInt(), width);
    auto *content = qvariant_cast<QQuickItem *>(tip()->property("contentItem"));
    QVERIFY(content);
    // Wrapped: the text is taller than one line and no wider than the popup's inside.
    QVERIFY(content->width() <= width - 20);
    QVERIFY(tip()->property("height").toReal() > 2 * 14 + 14);
}

// Lines of their own: the tip is as wide as the longest, not as all of them on one.
void TestRRToolTip::linesAsWideAsTheLongest()
{
    shortenDelay();
    const QString longest = QStringLiteral("2026-12-16 10:18:00.000 UTC");
    tip()->setProperty("text", QStringLiteral("Screenshot\n") + longest);
    m_rendering->hover(ControlCentre);
    QVERIFY(opensAfterDelay());

    auto *loader = qvariant_cast<QQuickItem *>(tip()->property("contentItem"));
    QVERIFY(loader);
    // The content item is a loader whose item is made when the tip first shows, so it can be read
    // only after the tip has opened.
    auto *text = qvariant_cast<QQuickItem *>(loader->property("item"));
    QVERIFY(text);
    QCOMPARE(text->property("lineCount").toInt(), 2);
    const QFontMetricsF metrics(text->property("font").value<QFont>());
    const qreal width = tip()->property("width").toReal();
    // Measured with the font of the text item itself: the advance of the longer line plus 20 for
    // padding, with 2 pixels left for rounding.
    QVERIFY2(qAbs(width - (metrics.horizontalAdvance(longest) + 20)) <= 2,
             qPrintable(QString::number(width)));
}

void TestRRToolTip::pressKeepsTipHiddenUntilNextEntry_data()
{
    QTest::addColumn<Qt::MouseButton>("button");
    // A MouseArea accepts only the left button by default, so the rows for right and middle show
    // that the tip notices presses which its control's own area does not take.
    QTest::newRow("left") << Qt::LeftButton;
    QTest::newRow("right") << Qt::RightButton;
    QTest::newRow("middle") << Qt::MiddleButton;
}

void TestRRToolTip::pressKeepsTipHiddenUntilNextEntry()
{
    shortenDelay();
    QFETCH(Qt::MouseButton, button);
    m_rendering->hover(ControlCentre);
    QVERIFY(opensAfterDelay());

    QTest::mouseClick(&m_rendering->view(), button, {}, ControlCentre);
    // Checked without waiting: the tip has to be gone by the time the click has been delivered.
    QVERIFY(!tip()->property("visible").toBool());
    QVERIFY(tip()->property("dismissedUntilNextHover").toBool());
    // Resting on the control, the caller's condition still holds: the tip stays hidden.
    QTest::mouseMove(&m_rendering->view(), ControlCentre + QPoint(3, 0));
    QTest::qWait(PastShortDelayMs);
    QVERIFY(!tip()->property("visible").toBool());

    // Leaving makes the mouse area's containsMouse false and coming back makes it true again. That
    // new entry clears the flag; the small move above, which stayed inside the control, did not.
    QTest::mouseMove(&m_rendering->view(), QPoint(10, 10));
    QTest::mouseMove(&m_rendering->view(), ControlCentre);
    QVERIFY(!tip()->property("dismissedUntilNextHover").toBool());
    QVERIFY(opensAfterDelay());
}

// Runs with the tip's own delay, not the short one: the press must fall 200 ms into the wait,
// while the tip is still pending, and at 100 ms it would already be open. The further 600 ms carry
// the test past the moment of opening, with the button held down throughout.
void TestRRToolTip::pressCancelsPendingTip()
{
    m_rendering->hover(ControlCentre);
    QTest::qWait(200);
    QTest::mousePress(&m_rendering->view(), Qt::LeftButton, {}, ControlCentre);
    QTest::qWait(600);
    QVERIFY(!tip()->property("opened").toBool());
    QTest::mouseRelease(&m_rendering->view(), Qt::LeftButton, {}, ControlCentre);
}

void TestRRToolTip::controlShownAgainOpensOnNewEntry_data()
{
    // The two flags are independent: whether the button starts out hidden, so that its tip is
    // created under an invisible control, and whether the pointer leaves before or after the
    // button is shown again.
    QTest::addColumn<bool>("madeHidden");
    QTest::addColumn<bool>("leavesWhileHidden");
    QTest::newRow("made shown") << false << false;
    QTest::newRow("made hidden") << true << false;
    QTest::newRow("made shown, left while hidden") << false << true;
    QTest::newRow("made hidden, left while hidden") << true << true;
}

// A button, which takes the hover itself, hidden after a click and shown again: the pointer
// leaving and entering anew, at the very point of the click, opens the tip again.
void TestRRToolTip::controlShownAgainOpensOnNewEntry()
{
    QFETCH(bool, madeHidden);
    QFETCH(bool, leavesWhileHidden);
    // A scene of its own, since the button's first visibility has to be written into the document
    // before loading.
    QmlRendering rendering(QStringLiteral("theme"), QSize(360, 260));
    QVERIFY2(rendering.loadInline(QByteArray(R"(
import QtQuick
import QtQuick.Controls.Basic
Item {
    property bool shown: )") + (madeHidden ? "false" : "true") + R"(
    Button {
        id: button
        objectName: "button"
        x: 150; y: 120; width: 60; height: 30
        hoverEnabled: true
        visible: parent.shown
        RRToolTip { objectName: "tip"; text: "Expand"; delay: 100; visible: button.hovered }
    }
}
)"),
             qPrintable(rendering.errors()));
    QQuickItem *button = rendering.item(QStringLiteral("button"));
    QObject *tip = button->findChild<QObject *>(QStringLiteral("tip"));
    QVERIFY(tip);
    const auto opens = [tip] {
        return QTest::qWaitFor([tip] { return tip->property("opened").toBool(); }, 2000);
    };
    // Waits for the button to lose the hover before going back, so the second move is a real entry
    // even when the pointer already stood at ControlCentre.
    const auto enter = [&] {
        QTest::mouseMove(&rendering.view(), QPoint(10, 10));
        QTRY_VERIFY(!button->property("hovered").toBool());
        QTest::mouseMove(&rendering.view(), ControlCentre);
        QTRY_VERIFY(button->property("hovered").toBool());
    };
    // Changes nothing in the rows made shown; in the others the button appears here for the first
    // time.
    rendering.root()->setProperty("shown", true);
    enter();
    QVERIFY(opens());
    QTest::mouseClick(&rendering.view(), Qt::LeftButton, {}, ControlCentre);
    QVERIFY(tip->property("dismissedUntilNextHover").toBool());
    rendering.root()->setProperty("shown", false);
    if (leavesWhileHidden) {
        // The person moves away while the button is hidden and comes back once it shows.
        QTest::mouseMove(&rendering.view(), QPoint(10, 10));
        rendering.root()->setProperty("shown", true);
        // Comes back at (184, 137), a little off the point of the click, whereas enter() in the
        // other branch returns to that very point.
        QTest::mouseMove(&rendering.view(), ControlCentre + QPoint(4, 2));
        QTRY_VERIFY(button->property("hovered").toBool());
    } else {
        rendering.root()->setProperty("shown", true);
        enter();
    }
    QVERIFY(!tip->property("dismissedUntilNextHover").toBool());
    QVERIFY(opens());
}

void TestRRToolTip::disablingOrHidingAnchorDismisses_data()
{
    QTest::addColumn<QByteArray>("property");
    QTest::newRow("disabled") << QByteArray("enabled");
    QTest::newRow("hidden") << QByteArray("visible");
}

void TestRRToolTip::disablingOrHidingAnchorDismisses()
{
    shortenDelay();
    QFETCH(QByteArray, property);
    // The tip follows a condition that does not depend on the control's own hover.
    tip()->setProperty("visible", true);
    QVERIFY(opensAfterDelay());

    // The pointer never enters the control in this test, so nothing can count as a new entry:
    // giving the property back its value must not bring the tip back, even though the tip was
    // asked to be visible.
    control()->setProperty(property.constData(), false);
    QTRY_VERIFY(!tip()->property("visible").toBool());
    control()->setProperty(property.constData(), true);
    QTest::qWait(PastShortDelayMs);
    QVERIFY(!tip()->property("visible").toBool());
    QVERIFY(tip()->property("dismissedUntilNextHover").toBool());
}

void TestRRToolTip::makesContentOnlyWhenFirstShown()
{
    shortenDelay();
    auto *content = qvariant_cast<QQuickItem *>(tip()->property("contentItem"));
    QVERIFY(content);
    // The content item exists from the start but stays empty until the tip opens, which is when
    // its single child appears.
    QVERIFY(content->childItems().isEmpty());
    // The observer, unlike the content, is there before the first showing; a press may come while
    // the tip is still waiting to open. Its z of 1 puts it above the control's other children,
    // which keep the default of 0.
    auto *observer = qvariant_cast<QQuickItem *>(tip()->property("interactionObserver"));
    QVERIFY(observer);
    QCOMPARE(observer->objectName(), QStringLiteral("rrToolTipObserver"));
    QCOMPARE(observer->parentItem(), control());
    QCOMPARE(observer->z(), 1.0);

    m_rendering->hover(ControlCentre);
    QVERIFY(opensAfterDelay());
    QCOMPARE(content->childItems().size(), 1);
}

void TestRRToolTip::listMakesOnlyTheShownTipsContent()
{
    QmlRendering rendering(QStringLiteral("theme"), QSize(240, 260));
    QVERIFY2(rendering.loadInline(ListDocument), qPrintable(rendering.errors()));
    // The repeater's rows are children of the column as items only.
    QList<QObject *> tips;
    // The column's child items include the repeater itself, so an item without a tip is skipped
    // and the count is checked afterwards. All 500 rows exist although the window, 260 high, has
    // room for 13.
    for (const QQuickItem *row : rendering.root()->childItems())
        if (QObject *tip = row->findChild<QObject *>(QStringLiteral("rowTip")))
            tips << tip;
    QCOMPARE(tips.size(), 500);
    // Counts the child items of the tip's two parts together: 0 while neither has been made, 2
    // when the content and the background hold one each.
    const auto madeOf = [](const QObject *tip) {
        int made = 0;
        for (const char *part : {"contentItem", "background"})
            made += int(qvariant_cast<QQuickItem *>(tip->property(part))->childItems().size());
        return made;
    };
    for (const QObject *tip : tips)
        QCOMPARE(madeOf(tip), 0);

    // The fourth row, 20 pixels high each.
    rendering.hover(QPoint(100, 3 * 20 + 10));
    QObject *shown = tips.at(3);
    QVERIFY(QTest::qWaitFor([shown] { return shown->property("opened").toBool(); }, 2000));
    for (const QObject *tip : tips)
        QCOMPARE(madeOf(tip), tip == shown ? 2 : 0);
}

void TestRRToolTip::showsTextInItsFormat_data()
{
    QTest::addColumn<int>("format");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<bool>("red");

    // Both rows set the same marked-up string. As plain text the tags and the entity appear as
    // typed; with automatic detection they are interpreted, leaving "Tom & Jerry" with a red name.
    QTest::newRow("plain") << int(Qt::PlainText)
                           << QStringLiteral("<font color=\"#FF0000\">Tom</font> &amp; Jerry")
                           << false;
    QTest::newRow("automatic") << int(Qt::AutoText) << QStringLiteral("Tom & Jerry") << true;
}

void TestRRToolTip::showsTextInItsFormat()
{
    shortenDelay();
    QFETCH(int, format);
    QFETCH(QString, shown);
    QFETCH(bool, red);

    tip()->setProperty("textFormat", format);
    tip()->setProperty("text", QStringLiteral("<font color=\"#FF0000\">Tom</font> &amp; Jerry"));
    m_rendering->hover(ControlCentre);
    QVERIFY(opensAfterDelay());
    const QString tag = QString::fromLatin1(QTest::currentDataTag());
    const QImage image = m_rendering->grab(QStringLiteral("rrtooltip-format-%1").arg(tag));

    QFont font;
    font.setPixelSize(11);
    font.setBold(true);
    auto *content = qvariant_cast<QQuickItem *>(tip()->property("contentItem"));
    // The width tells which string was laid out: the one with visible tags is far wider than the
    // interpreted one, so a tolerance of 2 pixels cannot confuse them.
    QVERIFY(qAbs(content->implicitWidth() - QFontMetricsF(font).horizontalAdvance(shown)) < 2);
    QCOMPARE(QmlRendering::boundsOf(image, QColor(Qt::red), 40).isEmpty(), !red);
}

void TestRRToolTip::anchorWithoutPressOrClickRaisesNoError()
{
    // The control of the document is a rectangle: it has neither signal.
    QCOMPARE(control()->metaObject()->indexOfSignal("clicked()"), -1);
    // Set before the second scene is built, so that a warning raised while loading fails the test
    // as well; the scene from init() was loaded too early for that. The pattern matches any
    // message that is not empty.
    QTest::failOnWarning(QRegularExpression(QStringLiteral(".+")));
    QmlRendering rendering(QStringLiteral("theme"), QSize(360, 260));
    QVERIFY2(rendering.loadInline(Document), qPrintable(rendering.errors()));
    QObject *rowTip = rendering.item(QStringLiteral("control"))
                          ->findChild<QObject *>(QStringLiteral("tip"));
    rowTip->setProperty("delay", ShortDelayMs);
    rendering.hover(ControlCentre);
    QVERIFY(QTest::qWaitFor([rowTip] { return rowTip->property("opened").toBool(); }, 2000));
    QTest::mouseClick(&rendering.view(), Qt::LeftButton, {}, ControlCentre);
    QVERIFY(!rowTip->property("visible").toBool());
}

void TestRRToolTip::observerMovesWithAnchor()
{
    QQuickItem *other = m_rendering->root();
    tip()->setProperty("anchorItem", QVariant::fromValue(other));
    auto *observer = qvariant_cast<QQuickItem *>(tip()->property("interactionObserver"));
    QVERIFY(observer);
    QCOMPARE(observer->parentItem(), other);
    // Retried because the old observer may go only after control returns to the event loop. The
    // search covers the control's own subtree, so the observer now under the root is not found.
    QTRY_VERIFY(!control()->findChild<QQuickItem *>(QStringLiteral("rrToolTipObserver")));

    // Without an anchor the tip is held hidden whatever its caller's condition.
    tip()->setProperty("anchorItem", QVariant::fromValue<QQuickItem *>(nullptr));
    tip()->setProperty("visible", true);
    QVERIFY(!tip()->property("visible").toBool());
    QVERIFY(!tip()->property("interactionObserver").value<QQuickItem *>());
}

void TestRRToolTip::quillonTextElidesRight()
{
    QmlRendering rendering(QStringLiteral("theme"), QSize(120, 40));
    QVERIFY2(rendering.loadInline(R"(
import QtQuick
QuillonText { text: "A caption much wider than its item"; width: 60; color: "white" }
)"),
             qPrintable(rendering.errors()));
    QCOMPARE(rendering.root()->property("elide").toInt(), int(Qt::ElideRight));
    // The elide mode alone would hold for a short caption too; "truncated" shows that this one
    // really was cut at a width of 60.
    QVERIFY(rendering.root()->property("truncated").toBool());
    QCOMPARE(rendering.root()->property("font").value<QFont>().pointSizeF(), 8.0);
    rendering.grab(QStringLiteral("quillontext-elided"));
}

QTEST_MAIN(TestRRToolTip)
#include "tst_rrtooltip.moc"
