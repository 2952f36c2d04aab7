/*
 * Renders a single CustomButton in a window of 160 x 120 and judges it by its pixels, properties
 * and signals. init() builds a new rendering before each test and data row, and cleanup() drops
 * it, so no button state carries over. The placement tests find the icon and its highlight as the
 * bounding box of a colour in the grabbed image; the others move or click the mouse and count
 * signals with QSignalSpy. All window positions are taken relative to Origin.
 */
#include "qmlrendering.h"
#include "screenshotflag.h"

#include <QQmlContext>
#include <QQuickItem>
#include <QSignalSpy>
#include <QTest>

namespace {

// The button at (20, 20), so that parts drawn beyond its origin stay in the window.
const QByteArray Document = R"(
import QtQuick
Item {
    CustomButton { objectName: "button"; x: 20; y: 20 }
}
)";

// Must equal the x and y given in Document, since expected places and mouse positions are computed
// from it.
const QPoint Origin(20, 20);
const QColor Idle(0xD8E5F7);
// Colour of the lit icon and of the highlight's border alike, so a search for it finds the outer
// edge of the highlight.
const QColor Active(0xF9C712);
const QColor HighlightFill(0x284A79);

} // namespace

class TestCustomButton : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void placesIconAndHighlight_data();
    void placesIconAndHighlight();
    void keepsIconAboveCaption_data();
    void keepsIconAboveCaption();
    void tintsIconByStateAndPalette_data();
    void tintsIconByStateAndPalette();
    void loadsIconWithOrWithoutExtension();
    void emitsMouseEnterOnEveryEntry();
    void doubleClickEmitsClickedOnce();
    void disabledEmitsNothingAndShowsNoToolTip();
    void showsToolTipBelowAfterDelay();

private:
    QQuickItem *button() const { return m_rendering->item(QStringLiteral("button")); }
    QQuickItem *toolTipObserver() const;
    // Takes the data row's tag into the name, so it suits only tests that have data rows.
    QString artifactName(const QString &prefix) const;

    std::unique_ptr<QmlRendering> m_rendering;
    // QML reaches it through the context property "quillon". It outlives each rendering, because
    // cleanup() destroys the rendering while the test object lives on.
    ScreenshotFlag m_quillon;
};

void TestCustomButton::init()
{
    // The flag is a member that lasts for the whole run, so a "capturing" row would otherwise
    // leave it set for the next one.
    m_quillon.setScreenshot(false);
    m_rendering = std::make_unique<QmlRendering>(QStringLiteral("theme"), QSize(160, 120));
    // Set before the document is loaded: bindings that read quillon are evaluated during loading
    // and would not find it otherwise.
    m_rendering->rootContext()->setContextProperty(QStringLiteral("quillon"), &m_quillon);
    QVERIFY2(m_rendering->loadInline(Document), qPrintable(m_rendering->errors()));
    QVERIFY(button());
    // An opaque square: the tinted pixels show the icon's exact place.
    const QUrl square = QUrl::fromLocalFile(QStringLiteral(TESTDATA_DIR "/square.svg"));
    button()->setProperty("visualImageSource", square.toString());
}

void TestCustomButton::cleanup()
{
    m_rendering.reset();
}

QString TestCustomButton::artifactName(const QString &prefix) const
{
    // "idle" in the row "24x24 size 18" becomes custombutton-idle-24x24-size-18.
    return QStringLiteral("custombutton-%1-%2")
        .arg(prefix, QString::fromLatin1(QTest::currentDataTag()).replace(' ', '-'));
}

void TestCustomButton::placesIconAndHighlight_data()
{
    QTest::addColumn<QSizeF>("buttonSize");
    QTest::addColumn<int>("size");
    // The icon's rectangle is relative to the button; the highlight is given by its outer size, 8
    // px more than the icon in each row.
    QTest::addColumn<QRect>("icon");
    QTest::addColumn<QSize>("highlight");

    // The 32 asked for shrinks to 31, which leaves 2 px above and below in a height of 35. Across,
    // (100 - 31) / 2 = 34.5 lands on 35.
    QTest::newRow("100x35 default size") << QSizeF(100, 35) << 32 << QRect(35, 2, 31, 31)
                                         << QSize(39, 39);
    QTest::newRow("24x24 size 18") << QSizeF(24, 24) << 18 << QRect(3, 3, 18, 18)
                                   << QSize(26, 26);
    QTest::newRow("28x28 size 20") << QSizeF(28, 28) << 20 << QRect(4, 4, 20, 20)
                                   << QSize(28, 28);
    // Without a size the icon still measures 12 and is centred on the button's origin, hence the
    // -6. In the window it starts at 14 and its highlight at 10, both still inside the picture.
    QTest::newRow("no size") << QSizeF(0, 0) << 32 << QRect(-6, -6, 12, 12) << QSize(20, 20);
}

void TestCustomButton::placesIconAndHighlight()
{
    QFETCH(QSizeF, buttonSize);
    QFETCH(int, size);
    QFETCH(QRect, icon);
    QFETCH(QSize, highlight);

    button()->setSize(buttonSize);
    button()->setProperty("size", size);
    // "size" is what is asked for, "iconSize" what the button makes of it; they differ in the
    // first and last rows.
    QCOMPARE(button()->property("iconSize").toReal(), qreal(icon.width()));
    const QImage idle = m_rendering->grab(artifactName(QStringLiteral("idle")));
    QCOMPARE(QmlRendering::boundsOf(idle, Idle), icon.translated(Origin));

    // Checked, the gold icon lies inside the gold border of the highlight.
    button()->setProperty("isChecked", true);
    const QImage checked = m_rendering->grab(artifactName(QStringLiteral("checked")));
    const QRect lit = QmlRendering::boundsOf(checked, Active);
    QCOMPARE(lit.size(), highlight);
    const QPointF centre = QRectF(Origin, buttonSize).center();
    // Half a pixel is allowed because an odd size cannot be centred exactly on an even one: 39 px
    // around x = 70 would start at 50.5, so on whole pixels the centre is 0.5 off.
    QVERIFY2(qAbs(QRectF(lit).center().x() - centre.x()) <= 0.5
                 && qAbs(QRectF(lit).center().y() - centre.y()) <= 0.5,
             qPrintable(QStringLiteral("highlight at %1,%2").arg(lit.x()).arg(lit.y())));
    // Two pixels in from the left edge is past the border and short of the icon, which starts 4 px
    // in, so the fill shows there.
    const QPoint insideHighlight(lit.left() + 2, lit.center().y());
    QVERIFY2(QmlRendering::sameColour(checked.pixelColor(insideHighlight), HighlightFill),
             qPrintable(QmlRendering::describe(checked, insideHighlight)));
}

void TestCustomButton::keepsIconAboveCaption_data()
{
    QTest::addColumn<QSizeF>("buttonSize");
    QTest::addColumn<int>("size");
    // 0 stands for the button's full width; a larger value makes a narrower column, centred in the
    // button.
    QTest::addColumn<qreal>("visualWidth");

    QTest::newRow("rail cell") << QSizeF(72, 80) << 34 << 0.0;
    QTest::newRow("too low for the icon") << QSizeF(60, 24) << 32 << 0.0;
    QTest::newRow("narrow column") << QSizeF(90, 70) << 32 << 50.0;
}

void TestCustomButton::keepsIconAboveCaption()
{
    QFETCH(QSizeF, buttonSize);
    QFETCH(int, size);
    QFETCH(qreal, visualWidth);

    button()->setSize(buttonSize);
    button()->setProperty("size", size);
    button()->setProperty("visualWidth", visualWidth);
    button()->setProperty("buttonText", QStringLiteral("Review"));
    QQuickItem *caption = QmlRendering::childShowing(button(), QStringLiteral("Review"));
    QVERIFY(caption && caption->isVisible());
    // Depends on the font, so the expected numbers are computed from it instead of being written
    // down.
    const qreal captionHeight = caption->implicitHeight();
    const qreal column = visualWidth > 0 ? visualWidth : buttonSize.width();

    const qreal iconSize = button()->property("iconSize").toReal();
    const qreal room = buttonSize.height() - captionHeight - 10;
    // The icon gives way to the caption but keeps at least 18 px. With a caption 14 px high, the
    // 80 px button has room for 56 and keeps its 34, while the 24 px one has room for 0 and gets
    // 18.
    QCOMPARE(iconSize, qMin<qreal>(size, qMax<qreal>(18, room)));
    QVERIFY(iconSize >= 18);
    const QImage image = m_rendering->grab(artifactName(QStringLiteral("caption")));
    // Limits the box to the button's width and to the rows near the icon: for an iconSize of 34,
    // rows 0 to 63. It starts at the window's top and not the button's, so that an icon drawn too
    // high still gives a small or negative iconY.
    const QRect icon = QmlRendering::boundsOf(image, Idle).intersected(
        QRect(Origin.x(), 0, int(buttonSize.width()), Origin.y() + int(iconSize) + 10));
    const int iconY = icon.top() - Origin.y();
    QVERIFY2(iconY >= 4, qPrintable(QString::number(iconY)));
    QCOMPARE(caption->y(), iconY + iconSize + 3);
    QCOMPARE(caption->width(), column - 8);
    // The column is centred and the caption keeps 4 px free on either side. In the narrow column
    // that is (90 - 50) / 2 + 4 = 24, with a width of 42; in the rail cell 4 and 64.
    QCOMPARE(caption->x(), qRound((buttonSize.width() - column) / 2) + 4.0);
}

void TestCustomButton::tintsIconByStateAndPalette_data()
{
    QTest::addColumn<QString>("state");
    QTest::addColumn<bool>("capturing");
    QTest::addColumn<QColor>("icon");
    QTest::addColumn<bool>("highlighted");

    QTest::newRow("idle") << "idle" << false << Idle << false;
    // While capturing, the idle and disabled icons take other colours; the lit ones stay the same.
    QTest::newRow("idle capturing") << "idle" << true << QColor(Qt::black) << false;
    QTest::newRow("hovered") << "hovered" << false << Active << true;
    QTest::newRow("hovered capturing") << "hovered" << true << Active << true;
    QTest::newRow("pressed") << "pressed" << false << Active << true;
    QTest::newRow("checked") << "checked" << false << Active << true;
    QTest::newRow("checked capturing") << "checked" << true << Active << true;
    QTest::newRow("disabled") << "disabled" << false << QColor(0x6F86A6) << false;
    QTest::newRow("disabled capturing") << "disabled" << true << QColor(0x6D6D6D) << false;
    // Disabled wins over checked: the icon is dimmed and no highlight is drawn.
    QTest::newRow("disabled checked") << "disabled checked" << false << QColor(0x6F86A6)
                                      << false;
}

void TestCustomButton::tintsIconByStateAndPalette()
{
    QFETCH(QString, state);
    QFETCH(bool, capturing);
    QFETCH(QColor, icon);
    QFETCH(bool, highlighted);

    button()->setSize(QSizeF(100, 35));
    m_quillon.setScreenshot(capturing);
    if (state == QLatin1String("hovered"))
        m_rendering->hover(Origin + QPoint(50, 17));
    // As a screen holds a menu button lit while its menu is open.
    button()->setProperty("isPressed", state == QLatin1String("pressed"));
    // The state's name is read from both ends, so "disabled checked" sets isChecked and also
    // disables the button.
    button()->setProperty("isChecked", state.endsWith(QLatin1String("checked")));
    button()->setEnabled(!state.startsWith(QLatin1String("disabled")));

    const QImage image = m_rendering->grab(artifactName(QStringLiteral("tint")));
    // The icon covers x 35 to 65 in a button of this size, so this point lies well inside the
    // opaque square.
    const QPoint iconCentre = Origin + QPoint(50, 17);
    QVERIFY2(QmlRendering::sameColour(image.pixelColor(iconCentre), icon),
             qPrintable(QmlRendering::describe(image, iconCentre)));
    // Between the icon's edge (x 35) and the highlight's border (x 31): fill or nothing.
    const QPoint besideIcon = Origin + QPoint(33, 17);
    QVERIFY2(QmlRendering::sameColour(image.pixelColor(besideIcon),
                                      highlighted ? HighlightFill : QmlRendering::background()),
             qPrintable(QmlRendering::describe(image, besideIcon)));
}

void TestCustomButton::loadsIconWithOrWithoutExtension()
{
    button()->setSize(QSizeF(100, 35));
    // Replaces the square that init() has set.
    button()->setProperty("visualImageSource", QStringLiteral("qrc:/svg/go.svg"));
    const QImage withExtension = m_rendering->grab(QStringLiteral("custombutton-go-svg"));
    button()->setProperty("visualImageSource", QStringLiteral("qrc:/svg/go"));
    const QImage withoutExtension = m_rendering->grab(QStringLiteral("custombutton-go"));

    // Needed beside the comparison below: two pictures without an icon would be equal too.
    QVERIFY(!QmlRendering::boundsOf(withExtension, Idle).isEmpty());
    QCOMPARE(withoutExtension, withExtension);
}

void TestCustomButton::emitsMouseEnterOnEveryEntry()
{
    button()->setSize(QSizeF(40, 40));
    // The signal is declared in QML and has no C++ member pointer, so the spy needs the string
    // form.
    QSignalSpy entries(button(), SIGNAL(mouseEnter()));
    for (int pass = 1; pass <= 3; ++pass) {
        m_rendering->hover(Origin + QPoint(20, 20));
        QVERIFY(button()->property("containsMouse").toBool());
        // Exactly one more on each pass, so neither leaving the button nor resting on it may emit
        // the signal.
        QCOMPARE(entries.count(), pass);
        // The button covers 20 to 60 in both directions, so this point is well outside, and the
        // next hover is a new entry.
        m_rendering->hover(QPoint(120, 100));
        QVERIFY(!button()->property("containsMouse").toBool());
    }
}

void TestCustomButton::doubleClickEmitsClickedOnce()
{
    button()->setSize(QSizeF(40, 40));
    QSignalSpy clicks(button(), SIGNAL(clicked(QVariant)));
    m_rendering->hover(Origin + QPoint(20, 20));
    // A double click holds two presses and two releases, of which the button may report only one
    // as clicked.
    QTest::mouseDClick(&m_rendering->view(), Qt::LeftButton, {}, Origin + QPoint(20, 20));
    QCOMPARE(clicks.count(), 1);
    // The signal's argument is the button itself.
    QCOMPARE(clicks.first().first().value<QObject *>(), button());
    QVERIFY(!button()->property("isPressed").toBool());
}

void TestCustomButton::disabledEmitsNothingAndShowsNoToolTip()
{
    button()->setSize(QSizeF(40, 40));
    button()->setProperty("toolTipText", QStringLiteral("Stop"));
    // Would light an enabled button. Set here so that the activeVisualState check shows that
    // disabling overrides it.
    button()->setProperty("isPressed", true);
    button()->setEnabled(false);
    QSignalSpy clicks(button(), SIGNAL(clicked(QVariant)));
    QSignalSpy entries(button(), SIGNAL(mouseEnter()));
    m_rendering->hover(Origin + QPoint(20, 20));
    QTest::mouseClick(&m_rendering->view(), Qt::LeftButton, {}, Origin + QPoint(20, 20));
    // That nothing appears cannot be polled for, so the test waits a fixed time. It must stay
    // longer than the tool tip's delay, or the last check proves nothing.
    QTest::qWait(700);

    QCOMPARE(clicks.count(), 0);
    QCOMPARE(entries.count(), 0);
    QVERIFY(!button()->property("activeVisualState").toBool());
    auto *toolTip = button()->findChild<QObject *>(QStringLiteral("rrToolTip"));
    QVERIFY(toolTip);
    QVERIFY(!toolTip->property("visible").toBool());
}

void TestCustomButton::showsToolTipBelowAfterDelay()
{
    button()->setSize(QSizeF(40, 40));
    button()->setProperty("toolTipText", QStringLiteral("Stop"));
    auto *toolTip = button()->findChild<QObject *>(QStringLiteral("rrToolTip"));
    QVERIFY(toolTip);
    m_rendering->hover(Origin + QPoint(20, 20));
    // Read straight after the hover: a tool tip without a delay would fail here.
    QVERIFY(!toolTip->property("opened").toBool());
    // "opened" turns true only when the popup has opened fully, so its position is final on the
    // next line.
    QTRY_VERIFY_WITH_TIMEOUT(toolTip->property("opened").toBool(), 2000);
    // Measured from the button's top: 40 px of height and a gap of 6.
    QCOMPARE(toolTip->property("y").toReal(), 46.0);

    QTest::mouseClick(&m_rendering->view(), Qt::LeftButton, {}, Origin + QPoint(20, 20));
    // A click closes the tool tip although the mouse is still over the button. "visible" is polled
    // because closing may take a moment.
    QTRY_VERIFY(!toolTip->property("visible").toBool());
}

QTEST_MAIN(TestCustomButton)
#include "tst_custombutton.moc"
