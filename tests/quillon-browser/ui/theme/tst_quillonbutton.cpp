/*
 * Renders one themed button and checks its fill, border, label and clicked signal at rest,
 * hovered, pressed and disabled. Each test gets a fresh scene from the same inline document, sends
 * pointer events to its window, then reads pixels from a grabbed image or properties from the live
 * item. The sampling points repeat the document's geometry, so the two must change together.
 */
#include "qmlrendering.h"

#include <QQuickItem>
#include <QSignalSpy>
#include <QTest>

namespace {

const QByteArray Document = R"(
import QtQuick
Item {
    QuillonButton {
        objectName: "button"
        x: 10; y: 10; width: 100; height: 30
        text: "Apply"
        backgroundColor: "#45c045"
        borderColor: "#0000ff"
    }
}
)";

const QPoint Origin(10, 10);
const QPoint Centre = Origin + QPoint(50, 15);
// Far enough in to miss the border even at its hovered width of 2: (18, 25) in the window.
const QPoint FillPoint = Origin + QPoint(8, 15);

// The border's thickness on the left edge, counted inward from the button's edge.
int leftBorderWidth(const QImage &image)
{
    int width = 0;
    // Walks right along y = 25 from x = 10 to the first pixel that is not blue: blue at x = 10 and
    // 11 alone gives 2, no blue at all gives 0.
    while (QmlRendering::sameColour(image.pixelColor(Origin + QPoint(width, 15)),
                                    QColor(0x0000ff), 8))
        ++width;
    return width;
}

} // namespace

class TestQuillonButton : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void drawsScreenColoursAndThickensBorderOnHover();
    void disabledTakesStyleGreyAndStaysQuiet();
    void clickOfCoveringAreaEmitsClicked();

private:
    QQuickItem *button() const { return m_rendering->item(QStringLiteral("button")); }

    std::unique_ptr<QmlRendering> m_rendering;
};

void TestQuillonButton::init()
{
    m_rendering = std::make_unique<QmlRendering>(QStringLiteral("theme"), QSize(120, 50));
    QVERIFY2(m_rendering->loadInline(Document), qPrintable(m_rendering->errors()));
    QVERIFY(button());
}

void TestQuillonButton::cleanup()
{
    m_rendering.reset();
}

void TestQuillonButton::drawsScreenColoursAndThickensBorderOnHover()
{
    QVERIFY(!button()->property("hoverEnabled").toBool());
    QCOMPARE(button()->property("font").value<QFont>().pointSizeF(), 8.0);
    const QImage resting = m_rendering->grab(QStringLiteral("quillonbutton-resting"));
    QVERIFY2(QmlRendering::sameColour(resting.pixelColor(FillPoint), QColor(0x45c045)),
             qPrintable(QmlRendering::describe(resting, FillPoint)));
    QCOMPARE(leftBorderWidth(resting), 1);
    // The searched area leaves out 3 pixels on each side (100 - 94 = 6), so the border cannot pass
    // for the label.
    QVERIFY(!QmlRendering::boundsOf(resting, QColor(Qt::black), 24,
                                    QRect(Origin + QPoint(3, 3), QSize(94, 24)))
                 .isEmpty());

    m_rendering->hover(Centre);
    const QImage hovered = m_rendering->grab(QStringLiteral("quillonbutton-hovered"));
    QCOMPARE(leftBorderWidth(hovered), 2);
}

void TestQuillonButton::disabledTakesStyleGreyAndStaysQuiet()
{
    // The signal is looked up by name at run time, because the static type QQuickItem declares no
    // clicked().
    QSignalSpy clicks(button(), SIGNAL(clicked()));
    button()->setEnabled(false);
    m_rendering->hover(Centre);
    QTest::mouseClick(&m_rendering->view(), Qt::LeftButton, {}, Centre);

    const QImage image = m_rendering->grab(QStringLiteral("quillonbutton-disabled"));
    QVERIFY2(QmlRendering::sameColour(image.pixelColor(FillPoint), QColor(0x142A4B)),
             qPrintable(QmlRendering::describe(image, FillPoint)));
    QCOMPARE(leftBorderWidth(image), 1);
    QCOMPARE(clicks.count(), 0);
}

void TestQuillonButton::clickOfCoveringAreaEmitsClicked()
{
    QSignalSpy clicks(button(), SIGNAL(clicked()));
    m_rendering->hover(Centre);
    // Press and release are sent apart so that the state between them can be read.
    QTest::mousePress(&m_rendering->view(), Qt::LeftButton, {}, Centre);
    // The covering mouse area takes the press: the button's own state stays still.
    QVERIFY(!button()->property("pressed").toBool());
    QTest::mouseRelease(&m_rendering->view(), Qt::LeftButton, {}, Centre);
    QCOMPARE(clicks.count(), 1);
}

QTEST_MAIN(TestQuillonButton)
#include "tst_quillonbutton.moc"
