/*
 * Renders one XAPTDialogButton from an inline document and compares its pixels, geometry, label
 * and click signal with fixed expectations. A new rendering is built before each case and each
 * data row, and dropped afterwards, so properties and pointer state set by one row do not reach
 * the next. The colour cases set the variant, bring the pointer to a state, grab the image and
 * sample it at fixed points. Those points are window coordinates counted from Origin, so moving
 * the button in the document means moving Origin with it.
 */
#include "qmlrendering.h"

#include <QQuickItem>
#include <QSignalSpy>
#include <QTest>

namespace {

// The button at (10, 10) with its implicit size, in a document at the resource root that
// names no import for it.
const QByteArray Document = R"(
import QtQuick
Item {
    XAPTDialogButton { objectName: "button"; x: 10; y: 10; text: "OK" }
}
)";

// At its implicit 100 by 32 the button spans x 10 to 109 and y 10 to 41, which leaves 10 pixels
// free on each side of the 120 by 52 view.
const QPoint Origin(10, 10);
// Inside the fill, clear of the corners and of the centred label.
const QPoint FillPoint = Origin + QPoint(6, 16);
// On the straight part of the top border.
const QPoint BorderPoint = Origin + QPoint(50, 0);

} // namespace

class TestXaptDialogButton : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void drawsStateColours_data();
    void drawsStateColours();
    void takesImplicitSizeWithoutLayout();
    void elidesLongLabelWithoutMargin();
    void disabledIsDimmedAndInert();
    void doubleClickEmitsTwice();

private:
    // Looks the item up by its objectName on each call. The pointer belongs to the current
    // rendering and is gone after cleanup().
    QQuickItem *button() const { return m_rendering->item(QStringLiteral("button")); }
    void bringToState(const QString &state);

    std::unique_ptr<QmlRendering> m_rendering;
};

void TestXaptDialogButton::init()
{
    m_rendering = std::make_unique<QmlRendering>(QStringLiteral("theme"), QSize(120, 52));
    QVERIFY2(m_rendering->loadInline(Document), qPrintable(m_rendering->errors()));
    QVERIFY(button());
}

void TestXaptDialogButton::cleanup()
{
    m_rendering.reset();
}

// A state other than "hover" or "down" leaves the pointer alone. For "down" the hover comes first,
// so the button is both hovered and pressed, and the press stays held: the caller releases it once
// the image is taken.
void TestXaptDialogButton::bringToState(const QString &state)
{
    if (state == QLatin1String("hover") || state == QLatin1String("down"))
        m_rendering->hover(Origin + QPoint(50, 16));
    if (state == QLatin1String("down"))
        QTest::mousePress(&m_rendering->view(), Qt::LeftButton, {}, Origin + QPoint(50, 16));
}

// The row names also name the saved images: "plain hovered" becomes
// xaptdialogbutton-plain-hovered.
void TestXaptDialogButton::drawsStateColours_data()
{
    QTest::addColumn<bool>("primary");
    QTest::addColumn<bool>("screenshot");
    QTest::addColumn<QString>("state");
    QTest::addColumn<QColor>("fill");
    QTest::addColumn<QColor>("border");
    QTest::addColumn<QColor>("label");

    const QColor white(Qt::white), black(Qt::black);
    QTest::newRow("plain") << false << false << "rest" << QColor(0x14243A) << QColor(0x355D93)
                           << QColor(0xD8E5F7);
    QTest::newRow("plain hovered") << false << false << "hover" << QColor(0x284A79)
                                   << QColor(0x4A90E2) << QColor(0xD8E5F7);
    QTest::newRow("plain down") << false << false << "down" << QColor(0x1B2D48)
                                << QColor(0x4A90E2) << QColor(0xD8E5F7);
    QTest::newRow("primary") << true << false << "rest" << QColor(0xF9C712) << QColor(0xFFE066)
                             << QColor(0x071426);
    QTest::newRow("primary hovered") << true << false << "hover" << QColor(0xFFE066)
                                     << QColor(0xFFE066) << QColor(0x071426);
    QTest::newRow("primary down") << true << false << "down" << QColor(0xD9AD0F)
                                  << QColor(0xFFE066) << QColor(0x071426);
    QTest::newRow("screenshot") << false << true << "rest" << white << black << black;
    QTest::newRow("screenshot hovered") << false << true << "hover" << QColor(0xE7E7E7) << black
                                        << black;
    QTest::newRow("screenshot down") << false << true << "down" << QColor(0xD8D8D8) << black
                                     << black;
    // The primary variant has no look of its own in the screenshot palette.
    QTest::newRow("screenshot primary") << true << true << "rest" << white << black << black;
    QTest::newRow("screenshot primary hovered") << true << true << "hover" << QColor(0xE7E7E7)
                                                << black << black;
    QTest::newRow("screenshot primary down") << true << true << "down" << QColor(0xD8D8D8)
                                             << black << black;
}

void TestXaptDialogButton::drawsStateColours()
{
    QFETCH(bool, primary);
    QFETCH(bool, screenshot);
    QFETCH(QString, state);
    QFETCH(QColor, fill);
    QFETCH(QColor, border);
    QFETCH(QColor, label);

    button()->setProperty("primary", primary);
    button()->setProperty("screenshotMode", screenshot);
    bringToState(state);
    // Pins the pointer state before the pixels are looked at, so a hover or press that did not
    // arrive is reported as such and not as a wrong colour. A pressed button counts as hovered
    // too.
    QCOMPARE(button()->property("hovered").toBool(), state != QLatin1String("rest"));
    QCOMPARE(button()->property("down").toBool(), state == QLatin1String("down"));

    const QString name = QStringLiteral("xaptdialogbutton-%1")
                             .arg(QString::fromLatin1(QTest::currentDataTag()).replace(' ', '-'));
    const QImage image = m_rendering->grab(name);
    QVERIFY2(QmlRendering::sameColour(image.pixelColor(FillPoint), fill),
             qPrintable(QmlRendering::describe(image, FillPoint)));
    QVERIFY2(QmlRendering::sameColour(image.pixelColor(BorderPoint), border),
             qPrintable(QmlRendering::describe(image, BorderPoint)));
    // The label's glyphs lie in the middle of the button, inside its border.
    const QRect inside(Origin + QPoint(2, 2), QSize(96, 28));
    // The search area stays 2 pixels inside the button because the screenshot rows draw label and
    // border in the same black, and the border would otherwise be taken for glyphs.
    const QRect glyphs = QmlRendering::boundsOf(image, label, 24, inside);
    // Gives a missing label its own message, apart from a label drawn in the wrong place, which
    // the next check reports.
    QVERIFY2(!glyphs.isEmpty(), "no pixel of the label colour");
    QVERIFY(QRect(Origin + QPoint(30, 8), QSize(40, 16)).contains(glyphs));

    // Ends the press that bringToState left held. It has to follow the grab, as letting go would
    // end the pressed look.
    if (state == QLatin1String("down"))
        QTest::mouseRelease(&m_rendering->view(), Qt::LeftButton, {}, Origin + QPoint(50, 16));
}

void TestXaptDialogButton::takesImplicitSizeWithoutLayout()
{
    QCOMPARE(button()->width(), 100.0);
    QCOMPARE(button()->height(), 32.0);
    // The border's straight edges span exactly the button.
    const QImage image = m_rendering->grab(QStringLiteral("xaptdialogbutton-implicit-size"));
    // The two checks above read properties; this one measures what was drawn, so a border that
    // fell short of any side would give a smaller rectangle.
    QCOMPARE(QmlRendering::boundsOf(image, QColor(0x355D93), 2), QRect(Origin, QSize(100, 32)));
}

void TestXaptDialogButton::elidesLongLabelWithoutMargin()
{
    const QString text = QStringLiteral("A label far longer than the button is wide");
    button()->setProperty("text", text);
    // The label is found by the text it shows, so the property has to be set first. Its box fills
    // the whole 100 by 32 button from (0, 0), which means the text is cut at the button's own
    // width with no margin taken off.
    QQuickItem *label = QmlRendering::childShowing(button(), text);
    QVERIFY(label);
    QVERIFY(label->property("truncated").toBool());
    QCOMPARE(label->position(), QPointF(0, 0));
    QCOMPARE(label->size(), QSizeF(100, 32));
    m_rendering->grab(QStringLiteral("xaptdialogbutton-elided"));
}

void TestXaptDialogButton::disabledIsDimmedAndInert()
{
    // The spy uses the string form because the button is a QML type held here as a plain
    // QQuickItem, which has no C++ clicked signal.
    QSignalSpy clicks(button(), SIGNAL(clicked()));
    button()->setEnabled(false);
    // The pointer is really placed on the button, so the checks for no hover and for the resting
    // fill show that the disabled button ignored it.
    m_rendering->hover(Origin + QPoint(50, 16));
    QTest::mouseClick(&m_rendering->view(), Qt::LeftButton, {}, Origin + QPoint(50, 16));

    QCOMPARE(button()->opacity(), 0.55);
    QVERIFY(!button()->property("hovered").toBool());
    QCOMPARE(clicks.count(), 0);
    // The resting fill at 55 % over the window's colour.
    const QImage image = m_rendering->grab(QStringLiteral("xaptdialogbutton-disabled"));
    QVERIFY2(QmlRendering::sameColour(image.pixelColor(FillPoint),
                                      QmlRendering::overBackground(QColor(0x14243A), 0.55)),
             qPrintable(QmlRendering::describe(image, FillPoint)));
}

void TestXaptDialogButton::doubleClickEmitsTwice()
{
    QSignalSpy clicks(button(), SIGNAL(clicked()));
    // A double click holds two press and release pairs. Each must count as a click, so the second
    // is not swallowed as a double-click event.
    QTest::mouseDClick(&m_rendering->view(), Qt::LeftButton, {}, Origin + QPoint(50, 16));
    QCOMPARE(clicks.count(), 2);
}

QTEST_MAIN(TestXaptDialogButton)
#include "tst_xaptdialogbutton.moc"
