/*
 * Drives a ChromeIconButton with synthesised mouse events and checks grabbed images together with
 * the button's properties, its clicked signal and its tip. Every case starts from a scene built in
 * init and dropped in cleanup, so no hover or suppression carries over. Images are judged at fixed
 * places: FillPoint for the background, BorderPoint for the edge, and the bounding box of the tint
 * colour for the icon or symbol.
 */
#include "chromeiconbuttonplaces.h"
#include "qmlrendering.h"

#include <QQuickItem>
#include <QSignalSpy>
#include <QTest>

namespace {

// The button at (16, 16) with room for its tip below it.
const QByteArray Document = R"(
import QtQuick
Item {
    ChromeIconButton {
        objectName: "button"
        x: 16; y: 16
        toolTipText: "Reload the page"
    }
}
)";

using namespace ChromeIconButtonPlaces;

// The button's leftmost pixel column, halfway down and so clear of the rounded corners.
const QPoint BorderPoint = Origin + QPoint(0, 14);
// Where the button paints nothing the scene shows through, so the expected colour is the scene's
// background.
const QColor Transparent = QmlRendering::background();
const QColor HeldFill(0x1B2D48);
const QColor Yellow(0xF9C712);
const QColor Rest(0xD8E5F7);
const int ShortDelayMs = 100;
// Longer than the tip's delay, so a tip that was going to appear has had time to do so.
const int PastShortDelayMs = 300;

// The shown pixels of a colour inside the border, antialiased edges left out.
QRect tintBounds(const QImage &image, const QColor &tint)
{
    // The border has the same yellow as the hover tint and would widen the box to the whole
    // button. The search therefore covers (17, 17) to (42, 42), one pixel in from each side.
    return QmlRendering::boundsOf(image, tint, 24, QRect(Origin + QPoint(1, 1), QSize(26, 26)));
}

// "chromeiconbutton-<what>-<data tag>", the tag's commas and spaces made dashes.
QString pictureName(const QString &what)
{
    // "held, dragged outside" becomes "held-dragged-outside".
    QString tag = QString::fromLatin1(QTest::currentDataTag());
    tag.remove(QLatin1Char(',')).replace(QLatin1Char(' '), QLatin1Char('-'));
    return QStringLiteral("chromeiconbutton-%1-%2").arg(what, tag);
}

} // namespace

// Qt Test runs init and cleanup around each data row, and feeds a slot from the one with the same
// name plus "_data".
class TestChromeIconButton : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void drawsEachLook_data();
    void drawsEachLook();
    void clickHidesHoverAndTipUntilReentry();
    void pressReleasedOutsideIsNoClick();
    void drawsIconSymbolOrNothing_data();
    void drawsIconSymbolOrNothing();
    void disabledIsFaintSilentAndDismissesTip();
    void redrawsCrossAtOnce_data();
    void redrawsCrossAtOnce();
    void drawsTextSymbolCentredAndMoved();

private:
    QQuickItem *button() const { return m_rendering->item(QStringLiteral("button")); }
    QObject *tip() const { return button()->findChild<QObject *>(QStringLiteral("rrToolTip")); }
    // Waits for "opened" and not "visible", since a popup is visible as soon as it starts to open.
    bool tipOpens() const
    {
        return QTest::qWaitFor([this] { return tip()->property("opened").toBool(); }, 2000);
    }
    void useIcon() const;
    QImage grab(const QString &name) { return m_rendering->grabSettled(name); }

    std::unique_ptr<QmlRendering> m_rendering;
};

void TestChromeIconButton::init()
{
    m_rendering = std::make_unique<QmlRendering>(QStringLiteral("chrome"), QSize(140, 90));
    QVERIFY2(m_rendering->loadInline(Document), qPrintable(m_rendering->errors()));
    // Ends the case here if either object is absent, as the later code uses both pointers without
    // a test.
    QVERIFY(button());
    QVERIFY(tip());
    // Shortened so that waiting for the tip, or for its absence, stays quick.
    tip()->setProperty("delay", ShortDelayMs);
}

void TestChromeIconButton::cleanup()
{
    m_rendering.reset();
}

void TestChromeIconButton::useIcon() const
{
    button()->setProperty("iconSource", QUrl::fromLocalFile(QStringLiteral(TESTDATA_DIR
                                                                            "/dot.svg"))
                                            .toString());
}

void TestChromeIconButton::drawsEachLook_data()
{
    QTest::addColumn<bool>("hover");
    QTest::addColumn<bool>("press");
    QTest::addColumn<bool>("release");
    QTest::addColumn<QPoint>("pointerAfter");
    QTest::addColumn<QColor>("fill");
    QTest::addColumn<bool>("border");
    QTest::addColumn<QColor>("tint");

    QTest::newRow("rest") << false << false << false << Away << Transparent << false << Rest;
    QTest::newRow("hover") << true << false << false << Centre << HoverFill << true << Yellow;
    QTest::newRow("held") << true << true << false << Centre << HeldFill << true << Yellow;
    // Fill and border follow the press and stay when the pointer leaves; the tint follows the
    // pointer and goes back to rest.
    QTest::newRow("held, dragged outside")
        << true << true << false << Away << HeldFill << true << Rest;
    // The pointer ends two pixels from the click, still on the button, so only the suppression can
    // explain the look of rest.
    QTest::newRow("suppressed after click")
        << true << true << true << Centre + QPoint(2, 0) << Transparent << false << Rest;
}

void TestChromeIconButton::drawsEachLook()
{
    QFETCH(bool, hover);
    QFETCH(bool, press);
    QFETCH(bool, release);
    QFETCH(QPoint, pointerAfter);
    QFETCH(QColor, fill);
    QFETCH(bool, border);
    QFETCH(QColor, tint);

    useIcon();
    QQuickView &view = m_rendering->view();
    if (hover)
        m_rendering->hover(Centre);
    if (press)
        QTest::mousePress(&view, Qt::LeftButton, {}, Centre);
    if (release)
        QTest::mouseRelease(&view, Qt::LeftButton, {}, Centre);
    // Made in every row: it leaves the button, stays on it or shifts within it, according to
    // pointerAfter.
    QTest::mouseMove(&view, pointerAfter);

    const QImage image = grab(pictureName(QStringLiteral("look")));
    // The image had to be taken with the button down. The release comes before the checks because
    // a failed check returns at once and would leave the mouse button pressed.
    if (press && !release)
        QTest::mouseRelease(&view, Qt::LeftButton, {}, pointerAfter);

    QVERIFY2(QmlRendering::sameColour(image.pixelColor(FillPoint), fill),
             qPrintable(QmlRendering::describe(image, FillPoint)));
    const QColor edge = border ? Yellow : Transparent;
    QVERIFY2(QmlRendering::sameColour(image.pixelColor(BorderPoint), edge),
             qPrintable(QmlRendering::describe(image, BorderPoint)));
    // The icon's 4-pixel dot at the centre of its 16-pixel image, in the look's tint.
    QCOMPARE(tintBounds(image, tint), QRect(Centre - QPoint(2, 2), QSize(4, 4)));
}

// Follows one click through its stages: hovered with the tip open, suppressed while the pointer
// rests, and normal again after it has left and come back.
void TestChromeIconButton::clickHidesHoverAndTipUntilReentry()
{
    QQuickView &view = m_rendering->view();
    // The string form is needed because clicked is not a member of QQuickItem, the type known
    // here.
    QSignalSpy clicks(button(), SIGNAL(clicked()));
    m_rendering->hover(Centre);
    QVERIFY(tipOpens());
    QVERIFY(button()->property("visualHovered").toBool());

    QTest::mouseClick(&view, Qt::LeftButton, {}, Centre);
    QCOMPARE(clicks.size(), 1);
    QVERIFY(button()->property("suppressHoverUntilExit").toBool());
    QVERIFY(!button()->property("visualHovered").toBool());
    // Retried, since the tip may take a moment to close.
    QTRY_VERIFY(!tip()->property("visible").toBool());
    // Resting on the button: neither the hover look nor the tip comes back.
    QTest::mouseMove(&view, Centre + QPoint(3, 0));
    // Without this wait the next check would pass even if the move had started the tip's delay
    // again.
    QTest::qWait(PastShortDelayMs);
    QVERIFY(!tip()->property("visible").toBool());
    QVERIFY(QmlRendering::sameColour(grab(QStringLiteral("chromeiconbutton-resting-after-click"))
                                         .pixelColor(FillPoint),
                                     Transparent));

    // Leaving ends the suppression, and only then can the next entry bring back the hover look.
    QTest::mouseMove(&view, Away);
    QVERIFY(!button()->property("suppressHoverUntilExit").toBool());
    QTest::mouseMove(&view, Centre);
    QVERIFY(button()->property("visualHovered").toBool());
    QVERIFY(tipOpens());
    const QImage image = grab(QStringLiteral("chromeiconbutton-tip-after-reentry"));
    QVERIFY(QmlRendering::sameColour(image.pixelColor(FillPoint), HoverFill));
    // The tip stands 6 pixels below the button.
    QCOMPARE(tip()->property("y").toReal(), 28.0 + 6);
}

// Suppression belongs to a completed click: a press let go outside gives no signal and leaves the
// next hover unaffected.
void TestChromeIconButton::pressReleasedOutsideIsNoClick()
{
    QQuickView &view = m_rendering->view();
    QSignalSpy clicks(button(), SIGNAL(clicked()));
    m_rendering->hover(Centre);
    QTest::mousePress(&view, Qt::LeftButton, {}, Centre);
    QTest::mouseMove(&view, Away);
    QTest::mouseRelease(&view, Qt::LeftButton, {}, Away);
    QCOMPARE(clicks.size(), 0);
    QVERIFY(!button()->property("suppressHoverUntilExit").toBool());
}

void TestChromeIconButton::drawsIconSymbolOrNothing_data()
{
    QTest::addColumn<bool>("icon");
    QTest::addColumn<QString>("symbol");
    QTest::addColumn<QRect>("drawn");

    // Centre is (30, 30), so the dot covers 4 × 4 pixels from (28, 28) and the cross 10 × 10 from
    // (25, 25).
    const QRect dot(Centre - QPoint(2, 2), QSize(4, 4));
    // The cross of 14 pixels strokes from 2 to 12 of its own square, centred on the button.
    const QRect cross(Centre - QPoint(5, 5), QSize(10, 10));
    QTest::newRow("icon") << true << QString() << dot;
    QTest::newRow("cross") << false << QStringLiteral("X") << cross;
    QTest::newRow("icon wins over cross") << true << QStringLiteral("X") << dot;
    QTest::newRow("icon wins over text") << true << QStringLiteral("+") << dot;
    // With nothing drawn no pixel has the tint, and the expected box is the null rectangle.
    QTest::newRow("neither") << false << QString() << QRect();
}

void TestChromeIconButton::drawsIconSymbolOrNothing()
{
    QFETCH(bool, icon);
    QFETCH(QString, symbol);
    QFETCH(QRect, drawn);

    if (icon)
        useIcon();
    button()->setProperty("symbol", symbol);
    m_rendering->hover(Centre);
    const QImage image = grab(pictureName(QStringLiteral("content")));

    QCOMPARE(tintBounds(image, Yellow).adjusted(1, 1, -1, -1), drawn.adjusted(1, 1, -1, -1));
    // The background reacts whatever the content.
    QVERIFY2(QmlRendering::sameColour(image.pixelColor(FillPoint), HoverFill),
             qPrintable(QmlRendering::describe(image, FillPoint)));
}

void TestChromeIconButton::disabledIsFaintSilentAndDismissesTip()
{
    useIcon();
    QSignalSpy clicks(button(), SIGNAL(clicked()));
    m_rendering->hover(Centre);
    QVERIFY(tipOpens());

    // The pointer stays where it is, so disabling alone has to close the tip.
    button()->setEnabled(false);
    QTRY_VERIFY(!tip()->property("visible").toBool());
    QCOMPARE(button()->opacity(), 0.38);
    QTest::mouseClick(&m_rendering->view(), Qt::LeftButton, {}, Centre);
    QCOMPARE(clicks.size(), 0);
    const QImage image = grab(QStringLiteral("chromeiconbutton-disabled"));
    // Centre lies within the icon's dot. The expected colour starts from Rest, not Yellow, because
    // a disabled button loses its hover tint even under the pointer.
    QVERIFY2(QmlRendering::sameColour(image.pixelColor(Centre),
                                      QmlRendering::overBackground(Rest, 0.38)),
             qPrintable(QmlRendering::describe(image, Centre)));
}

void TestChromeIconButton::redrawsCrossAtOnce_data()
{
    QTest::addColumn<int>("size");
    QTest::addColumn<QPoint>("offset");

    // The sizes lie on both sides of the 14 pixels that the cross has when symbolSize is left
    // alone.
    QTest::newRow("larger") << 20 << QPoint();
    QTest::newRow("smaller") << 10 << QPoint();
    QTest::newRow("moved") << 14 << QPoint(3, -2);
}

void TestChromeIconButton::redrawsCrossAtOnce()
{
    QFETCH(int, size);
    QFETCH(QPoint, offset);

    button()->setProperty("symbol", QStringLiteral("X"));
    // Makes the cross appear in its first form, so that the second image shows whether changed
    // properties lead to a repaint.
    grab(QStringLiteral("chromeiconbutton-cross-before"));
    button()->setProperty("symbolSize", size);
    button()->setProperty("symbolOffsetX", offset.x());
    button()->setProperty("symbolOffsetY", offset.y());
    const QImage image = grab(pictureName(QStringLiteral("cross")));

    // The strokes run from 2 to size - 2 of the cross's square, whose centre is moved.
    const QPoint corner = Origin + QPoint((28 - size) / 2, (28 - size) / 2) + offset;
    const QRect expected(corner + QPoint(2, 2), QSize(size - 4, size - 4));
    QCOMPARE(tintBounds(image, Rest).adjusted(1, 1, -1, -1), expected.adjusted(1, 1, -1, -1));
}

// A glyph's exact pixels depend on the font, so its place is measured first with a small tolerance
// and then serves as the reference for the move.
void TestChromeIconButton::drawsTextSymbolCentredAndMoved()
{
    button()->setProperty("symbol", QStringLiteral("<"));
    button()->setProperty("symbolSize", 15);
    const QRect centred = tintBounds(grab(QStringLiteral("chromeiconbutton-text-symbol")), Rest);
    // An empty box has no useful centre to compare.
    QVERIFY(!centred.isEmpty());
    const QPoint off = centred.center() - Centre;
    QVERIFY2(qAbs(off.x()) <= 1 && qAbs(off.y()) <= 2,
             qPrintable(QStringLiteral("%1,%2").arg(off.x()).arg(off.y())));

    button()->setProperty("symbolOffsetX", 3);
    button()->setProperty("symbolOffsetY", -2);
    const QRect moved = tintBounds(grab(QStringLiteral("chromeiconbutton-text-symbol-moved")),
                                   Rest);
    // The same glyph is drawn both times, so the shift must be exact.
    QCOMPARE(moved, centred.translated(3, -2));
}

QTEST_MAIN(TestChromeIconButton)
#include "tst_chromeiconbutton.moc"
