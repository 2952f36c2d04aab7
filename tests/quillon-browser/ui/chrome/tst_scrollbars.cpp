/*
 * Puts a scroll bar beside or inside a plain view and checks that the two stay in step: when the
 * bar shows, how long its thumb is, where a press or drag takes the content, and which colours and
 * cursor it has. Most tests take the kind of bar as a data column and fill one document template
 * through documentOf(); load() then sets the content's length. Mouse steps are given as distances
 * along the bar, which onBar() maps to the window. The document is new for each data row, but the
 * screenshot flag lives on, so cleanup() puts it back.
 */
#include "qmlrendering.h"
#include "screenshotflag.h"

#include <QQmlContext>
#include <QQmlProperty>
#include <QQuickItem>
#include <QTest>

namespace {

// A view of 160 x 200 at (10, 10) whose content length the cases set, and the bar beside it
// (the standard bar is attached to the view, which places it at the view's right edge).
const char *const Document = R"(
import QtQuick
import QtQuick.Controls
Item {
    property int contentLength: 1000
    property int barLength: 200
    Flickable {
        id: view
        objectName: "view"
        x: 10; y: 10; width: 160; height: 200
        contentWidth: width
        contentHeight: parent.contentLength
        clip: true
        Rectangle { width: 160; height: parent.height; color: "#202020" }
        %1
    }
    %2
}
)";

// The drawn bars stand just right of the view, along its whole height unless a case shortens it.
const char *const RRBar = "RRScrollBar { objectName: 'bar'; target: view; x: 170; y: 10;"
                          " height: parent.barLength }";
const char *const ReviewBar = "ReviewFlickScrollBar { objectName: 'bar'; target: view;"
                              " x: 170; y: 10; width: 12; height: parent.barLength }";
const char *const TrelkBar = "ScrollBar.vertical: TrelkScrollBar { objectName: 'bar' }";

// A list whose header puts the content origin above 0.
const char *const HeaderedList = R"(
import QtQuick
Item {
    ListView {
        id: list
        objectName: "view"
        x: 10; y: 10; width: 160; height: 200
        model: 40
        header: Rectangle { width: 160; height: 50; color: "#303030" }
        delegate: Rectangle { width: 160; height: 25; color: index % 2 ? "#202020" : "#282828" }
    }
    ReviewFlickScrollBar { objectName: "bar"; target: list; x: 170; y: 10; width: 12; height: 200 }
}
)";

// A wide view with the review bar along its bottom edge.
const char *const WideView = R"(
import QtQuick
Item {
    Flickable {
        id: view
        objectName: "view"
        x: 10; y: 10; width: 160; height: 200
        contentWidth: 800
        contentHeight: height
        clip: true
        Rectangle { width: 800; height: 200; color: "#202020" }
    }
    ReviewFlickScrollBar {
        objectName: "bar"; target: view; orientation: Qt.Horizontal
        x: 10; y: 212; width: 160; height: 12
    }
}
)";

// RR and Review are items of their own that are given the view as target; Trelk is attached from
// inside the view as its standard vertical bar, so thumb() finds its thumb in another way.
enum class Bar { RR, Review, Trelk };

QByteArray documentOf(Bar bar)
{
    const QString inView = bar == Bar::Trelk ? QString::fromLatin1(TrelkBar) : QString();
    const QString beside = bar == Bar::RR ? QString::fromLatin1(RRBar)
                           : bar == Bar::Review ? QString::fromLatin1(ReviewBar) : QString();
    // Both placeholders are filled in one call, so text inserted for %1 is not itself searched for
    // %2. Each kind of bar fills just one of them.
    return QString::fromLatin1(Document).arg(inView, beside).toUtf8();
}

const char *nameOf(Bar bar)
{
    return bar == Bar::RR ? "rr" : bar == Bar::Review ? "review" : "trelk";
}

struct Palette
{
    QColor trackFill;
    QColor trackBorder;
    QColor thumbFill;
    QColor thumbBorder;
};

// Rest, Hover and Held share the track colours and differ only in the thumb. Capture replaces all
// four, and its rows expect the same colours whether the bar is left alone, hovered or held.
const Palette Rest{QColor("#071426"), QColor("#315783"), QColor("#4F6F9A"), QColor("#315783")};
const Palette Hover{QColor("#071426"), QColor("#315783"), QColor("#7FA2D0"), QColor("#9CB9DE")};
const Palette Held{QColor("#071426"), QColor("#315783"), QColor("#F9C712"), QColor("#FFE066")};
const Palette Capture{QColor("white"), QColor("black"), QColor("#9A9A9A"), QColor("#6D6D6D")};

enum class Pointer { Away, OnTrack, HeldOnThumb, HeldDraggedOff, DraggingView };

} // namespace

Q_DECLARE_METATYPE(Bar)
Q_DECLARE_METATYPE(Pointer)
Q_DECLARE_METATYPE(Palette)

class TestScrollBars : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();
    void showsOnlyWhenContentOverflows_data();
    void showsOnlyWhenContentOverflows();
    void thumbLength_data();
    void thumbLength();
    void pressOnTrackCentresThumbAndDragGoesOn_data();
    void pressOnTrackCentresThumbAndDragGoesOn();
    void pressOnThumbScrollsOnlyWhenMoved_data();
    void pressOnThumbScrollsOnlyWhenMoved();
    void dragStopsAtBothBounds_data();
    void dragStopsAtBothBounds();
    void viewAroundBarLeavesDragToBar_data();
    void viewAroundBarLeavesDragToBar();
    void followsContentOrigin();
    void horizontalBarScrollsAcross();
    void positionScrollsOnlyScrollableTarget_data();
    void positionScrollsOnlyScrollableTarget();
    void coloursOfEachState_data();
    void coloursOfEachState();
    void resizeCursorOfReviewBar_data();
    void resizeCursorOfReviewBar();

private:
    // False, with the errors logged, when the document does not load.
    bool load(Bar bar, int contentLength = 1000);
    bool loadDocument(const QByteArray &qml);
    QQuickItem *bar() const { return m_rendering->item(QStringLiteral("bar")); }
    QQuickItem *view() const { return m_rendering->item(QStringLiteral("view")); }
    QQuickItem *thumb() const;
    qreal contentY() const { return view()->property("contentY").toReal(); }
    qreal contentX() const { return view()->property("contentX").toReal(); }
    // A point of the bar, in window coordinates, at this distance along it.
    QPoint onBar(qreal along) const;
    void press(qreal along);
    void moveHeld(qreal along);

    // Declared before m_rendering and so destroyed after it: the document refers to this flag
    // through a context property.
    ScreenshotFlag m_flag;
    std::unique_ptr<QmlRendering> m_rendering;
};

void TestScrollBars::cleanup()
{
    m_rendering.reset();
    m_flag.setScreenshot(false);
}

bool TestScrollBars::loadDocument(const QByteArray &qml)
{
    m_rendering = std::make_unique<QmlRendering>(QStringLiteral("chrome"), QSize(200, 240));
    // Set before loading, so that the name is already there when the document's bindings are first
    // evaluated.
    m_rendering->rootContext()->setContextProperty(QStringLiteral("quillon"), &m_flag);
    if (m_rendering->loadInline(qml) && bar())
        return true;
    qWarning().noquote() << m_rendering->errors();
    return false;
}

bool TestScrollBars::load(Bar bar, int contentLength)
{
    if (!loadDocument(documentOf(bar)))
        return false;
    m_rendering->root()->setProperty("contentLength", contentLength);
    return true;
}

QQuickItem *TestScrollBars::thumb() const
{
    // A standard ScrollBar exposes its thumb as contentItem. Without such a property the QVariant
    // is invalid and the thumb is looked up by object name instead; the result is null when
    // neither way finds one.
    const QVariant content = bar()->property("contentItem");
    if (content.isValid())
        return content.value<QQuickItem *>();
    for (const char *name : {"rrScrollBarThumb", "reviewFlickScrollBarThumb"})
        if (auto *found = bar()->findChild<QQuickItem *>(QLatin1String(name)))
            return found;
    return nullptr;
}

QPoint TestScrollBars::onBar(qreal along) const
{
    // Maps from the bar's present place and the middle of its width, so it also works for a bar
    // moved into the view. Distances beyond the ends are allowed: for a bar at y 10, -9 gives y 1
    // and 225 gives y 235, both still within the 240-pixel window.
    const QPointF place = bar()->mapToScene(QPointF(bar()->width() / 2, along));
    return place.toPoint();
}

void TestScrollBars::press(qreal along)
{
    // Leaves the button down: moveHeld() makes a drag only after this, and the test has to send
    // the release itself.
    QTest::mousePress(&m_rendering->view(), Qt::LeftButton, {}, onBar(along));
}

void TestScrollBars::moveHeld(qreal along)
{
    QTest::mouseMove(&m_rendering->view(), onBar(along));
}

void TestScrollBars::showsOnlyWhenContentOverflows_data()
{
    QTest::addColumn<Bar>("kind");
    QTest::addColumn<int>("contentLength");
    QTest::addColumn<bool>("alwaysOn");
    QTest::addColumn<bool>("withTarget");
    QTest::addColumn<bool>("shown");

    for (const Bar kind : {Bar::RR, Bar::Review}) {
        const QByteArray name = nameOf(kind);
        // One pixel too many does not count as overflow, two do; 201 and 202 stand on either side
        // of that limit for a view of 200.
        QTest::newRow(name + ": 1 px over") << kind << 201 << false << true << false;
        QTest::newRow(name + ": 2 px over") << kind << 202 << false << true << true;
        QTest::newRow(name + ": no target") << kind << 1000 << false << false << false;
    }
    QTest::newRow("trelk: fits") << Bar::Trelk << 200 << false << true << false;
    QTest::newRow("trelk: long") << Bar::Trelk << 1000 << false << true << true;
    QTest::newRow("trelk: always on, fits") << Bar::Trelk << 200 << true << true << true;
}

void TestScrollBars::showsOnlyWhenContentOverflows()
{
    QFETCH(Bar, kind);
    QFETCH(int, contentLength);
    QFETCH(bool, alwaysOn);
    QFETCH(bool, withTarget);
    QFETCH(bool, shown);

    QVERIFY(load(kind, contentLength));
    if (alwaysOn)
        bar()->setProperty("policy", 2); // ScrollBar.AlwaysOn
    if (!withTarget)
        QVERIFY(QQmlProperty::write(bar(), QStringLiteral("target"),
                                    QVariant::fromValue<QObject *>(nullptr)));
    QCOMPARE(bar()->isVisible(), shown);
}

void TestScrollBars::thumbLength_data()
{
    QTest::addColumn<Bar>("kind");
    QTest::addColumn<int>("contentLength");
    QTest::addColumn<int>("barLength");
    QTest::addColumn<qreal>("thumbLength");

    for (const Bar kind : {Bar::RR, Bar::Review}) {
        const QByteArray name = nameOf(kind);
        // Track space 196; a view of a fifth of the content.
        QTest::newRow(name + "-proportional") << kind << 1000 << 200 << 196 * 0.2;
        // In proportion the thumb would be 196 * 200 / 100000, about 0.4 pixels, so the minimum
        // applies.
        QTest::newRow(name + "-at-least-28") << kind << 100000 << 200 << 28.0;
        // A bar of 30 leaves a track of 26, shorter than the minimum; the thumb is then cut to the
        // track, as it would otherwise stick out at the end.
        QTest::newRow(name + "-short-track") << kind << 100000 << 30 << 26.0;
    }
}

void TestScrollBars::thumbLength()
{
    QFETCH(Bar, kind);
    QFETCH(int, contentLength);
    QFETCH(int, barLength);
    QFETCH(qreal, thumbLength);

    QVERIFY(load(kind, contentLength));
    m_rendering->root()->setProperty("barLength", barLength);
    QVERIFY(thumb());
    QCOMPARE(thumb()->height(), thumbLength);
    QCOMPARE(thumb()->y(), 2.0);
    m_rendering->grab(QStringLiteral("scrollbar-thumb-%1")
                          .arg(QLatin1String(QTest::currentDataTag())));
}

namespace {

// With content 1000 in a view of 200: thumb 39.2 px on a track of 196 px, 156.8 px of travel
// for 800 px of scrolling.
const qreal Thumb = 39.2;
// The thumb's top edge runs from 2 to 158.8, so the content position for a given top edge is (top
// - 2) / Travel * Range.
const qreal Travel = 156.8;
const qreal Range = 800;

void addDrawnBars()
{
    QTest::addColumn<Bar>("kind");
    QTest::newRow("rr") << Bar::RR;
    QTest::newRow("review") << Bar::Review;
}

} // namespace

void TestScrollBars::pressOnTrackCentresThumbAndDragGoesOn_data()
{
    addDrawnBars();
}

void TestScrollBars::pressOnTrackCentresThumbAndDragGoesOn()
{
    QFETCH(Bar, kind);
    QVERIFY(load(kind));

    // The thumb at rest covers 2 to 41.2, so 150 is on the free track. Centring there puts its top
    // edge at 150 - 19.6 = 130.4 and the content at 128.4 / 156.8 * 800, about 655.
    press(150);
    QCOMPARE(thumb()->y() + thumb()->height() / 2, 150.0);
    QCOMPARE(contentY(), (150 - Thumb / 2 - 2) / Travel * Range);
    // The same press goes on as a drag, with the thumb still centred under the pointer. 170 stays
    // below 178.4, the furthest the centre can go before the bound takes over.
    moveHeld(170);
    QCOMPARE(thumb()->y() + thumb()->height() / 2, 170.0);
    QCOMPARE(contentY(), (170 - Thumb / 2 - 2) / Travel * Range);
    QTest::mouseRelease(&m_rendering->view(), Qt::LeftButton, {}, onBar(170));
}

void TestScrollBars::pressOnThumbScrollsOnlyWhenMoved_data()
{
    addDrawnBars();
}

void TestScrollBars::pressOnThumbScrollsOnlyWhenMoved()
{
    QFETCH(Bar, kind);
    QVERIFY(load(kind));

    // Grabbed 10 px below its top edge, at (2, 41.2) now.
    press(12);
    QCOMPARE(contentY(), 0.0);
    QCOMPARE(thumb()->y(), 2.0);
    // The 10-pixel grab offset is kept: 52 - 10 = 42. Centring the thumb on the pointer would give
    // 32.4 here. Only the move tells the two apart, as a thumb centred on 12 would be held at 2 by
    // the upper bound as well.
    moveHeld(52);
    QCOMPARE(thumb()->y(), 42.0);
    QCOMPARE(contentY(), 40 / Travel * Range);
    QTest::mouseRelease(&m_rendering->view(), Qt::LeftButton, {}, onBar(52));
}

void TestScrollBars::dragStopsAtBothBounds_data()
{
    addDrawnBars();
}

void TestScrollBars::dragStopsAtBothBounds()
{
    QFETCH(Bar, kind);
    QVERIFY(load(kind));

    press(100);
    // Without a bound the thumb would stand at 205.4 to 244.6. It has to stop with its bottom edge
    // at 198, 2 pixels short of the bar's end, and the content at 800.
    moveHeld(225); // below the bar's bottom end
    QCOMPARE(contentY(), Range);
    QCOMPARE(thumb()->y() + thumb()->height(), 198.0);
    moveHeld(-9); // above the bar's top
    // QCOMPARE gives doubles a relative tolerance, which is nothing at 0, so the bound has to be
    // reached exactly.
    QCOMPARE(contentY(), 0.0);
    QCOMPARE(thumb()->y(), 2.0);
    QTest::mouseRelease(&m_rendering->view(), Qt::LeftButton, {}, onBar(-9));
}

void TestScrollBars::viewAroundBarLeavesDragToBar_data()
{
    addDrawnBars();
}

// The event logs put the bar inside the view itself, which would flick the other way.
void TestScrollBars::viewAroundBarLeavesDragToBar()
{
    QFETCH(Bar, kind);
    QVERIFY(load(kind));
    // The parent becomes the Flickable itself, not the item that holds its content, so the bar
    // stays put while the content scrolls. A Flickable watches the mouse events of its children
    // and may take over a drag.
    bar()->setParentItem(view());
    bar()->setPosition(QPointF(view()->width() - 12, 0));
    bar()->setHeight(view()->height());

    press(12);
    // Several steps give the view repeated chances to claim the drag, which it does only once the
    // pointer has moved far enough.
    for (const int along : {30, 50, 70, 90})
        moveHeld(along);
    // The thumb has moved by 90 - 12 = 78 pixels, about 398 of content. Had the view taken the
    // drag, the content would have gone the other way.
    QCOMPARE(contentY(), 78 / Travel * Range);
    QCOMPARE(view()->property("moving").toBool(), false);
    QTest::mouseRelease(&m_rendering->view(), Qt::LeftButton, {}, onBar(90));
}

void TestScrollBars::followsContentOrigin()
{
    QVERIFY(loadDocument(HeaderedList));
    // The header stands above the first row, so the content starts at -50. A bar that took
    // contentY itself as the distance scrolled would be 50 pixels off at both ends.
    const qreal origin = view()->property("originY").toReal();
    QCOMPARE(origin, -50.0);
    QCOMPARE(contentY(), origin);
    QCOMPARE(thumb()->y(), 2.0);

    // 40 rows and the header: 1050 px, 850 px of scrolling from the origin.
    press(100);
    moveHeld(225);
    QCOMPARE(contentY(), origin + 850);
    moveHeld(-9);
    QCOMPARE(contentY(), origin);
    QCOMPARE(thumb()->y(), 2.0);
    QTest::mouseRelease(&m_rendering->view(), Qt::LeftButton, {}, onBar(-9));
}

void TestScrollBars::horizontalBarScrollsAcross()
{
    QVERIFY(loadDocument(WideView));
    // A fifth of the content shown: thumb 31.2 px on a track of 156, 124.8 px of travel.
    QCOMPARE(QSizeF(thumb()->width(), thumb()->height()), QSizeF(156 * 0.2, 6));
    QCOMPARE(thumb()->position(), QPointF(2, 3));
    m_rendering->grab(QStringLiteral("scrollbar-review-horizontal"));

    QQuickView &window = m_rendering->view();
    const auto across = [this](qreal along) {
        return bar()->mapToScene(QPointF(along, 6)).toPoint();
    };
    QCOMPARE(contentX(), 0.0);
    QTest::mousePress(&window, Qt::LeftButton, {}, across(100));
    QCOMPARE(thumb()->x() + thumb()->width() / 2, 100.0);
    // Half the thumb is 15.6, so its left edge lands at 84.4 and the content at 82.4 / 124.8 *
    // 640, about 423. The 640 is the content's 800 less the 160 in view.
    QCOMPARE(contentX(), (100 - 15.6 - 2) / 124.8 * 640);
    QCOMPARE(contentY(), 0.0);
    QTest::mouseMove(&window, across(185));
    QCOMPARE(contentX(), 640.0);
    QTest::mouseMove(&window, across(-9));
    QCOMPARE(contentX(), 0.0);
    QTest::mouseRelease(&window, Qt::LeftButton, {}, across(-9));
}

void TestScrollBars::positionScrollsOnlyScrollableTarget_data()
{
    QTest::addColumn<int>("contentLength");
    QTest::addColumn<qreal>("scrolledTo");
    QTest::addColumn<qreal>("position");

    // The test writes 2, which lies past the end. With content to scroll the view stops at 800 and
    // the bar reads back 1; with none the number stays as written and the view does not move.
    QTest::newRow("scrollable") << 1000 << Range << 1.0;
    QTest::newRow("fits") << 200 << 0.0 << 2.0;
}

void TestScrollBars::positionScrollsOnlyScrollableTarget()
{
    QFETCH(int, contentLength);
    QFETCH(qreal, scrolledTo);
    QFETCH(qreal, position);

    QVERIFY(load(Bar::RR, contentLength));
    bar()->setProperty("position", 2);
    QCOMPARE(contentY(), scrolledTo);
    QCOMPARE(bar()->property("position").toReal(), position);
}

void TestScrollBars::coloursOfEachState_data()
{
    QTest::addColumn<Bar>("kind");
    QTest::addColumn<Pointer>("pointer");
    QTest::addColumn<bool>("capture");
    QTest::addColumn<Palette>("palette");

    for (const Bar kind : {Bar::RR, Bar::Review, Bar::Trelk}) {
        const QByteArray name = nameOf(kind);
        QTest::newRow(name + "-rest") << kind << Pointer::Away << false << Rest;
        QTest::newRow(name + "-hover-track") << kind << Pointer::OnTrack << false << Hover;
        QTest::newRow(name + "-held") << kind << Pointer::HeldOnThumb << false << Held;
        QTest::newRow(name + "-held-dragged-off")
            << kind << Pointer::HeldDraggedOff << false << Held;
        QTest::newRow(name + "-capture") << kind << Pointer::Away << true << Capture;
        QTest::newRow(name + "-capture-hover") << kind << Pointer::OnTrack << true << Capture;
        QTest::newRow(name + "-capture-held") << kind << Pointer::HeldOnThumb << true << Capture;
    }
    // The standard bar is active while its view moves.
    QTest::newRow("trelk-view-moving") << Bar::Trelk << Pointer::DraggingView << false << Hover;
}

void TestScrollBars::coloursOfEachState()
{
    QFETCH(Bar, kind);
    QFETCH(Pointer, pointer);
    QFETCH(bool, capture);
    QFETCH(Palette, palette);

    QVERIFY(load(kind));
    // Switched after loading, so the colours have to follow a change of the flag and not just its
    // first value.
    m_flag.setScreenshot(capture);
    QQuickView &window = m_rendering->view();
    switch (pointer) {
    case Pointer::Away:
        m_rendering->hover(QPoint(60, 100));
        break;
    case Pointer::OnTrack:
        m_rendering->hover(onBar(150));
        break;
    case Pointer::HeldOnThumb:
        m_rendering->hover(onBar(20));
        QTest::mousePress(&window, Qt::LeftButton, {}, onBar(20));
        break;
    case Pointer::HeldDraggedOff:
        m_rendering->hover(onBar(20));
        QTest::mousePress(&window, Qt::LeftButton, {}, onBar(20));
        // 60 pixels to the left the pointer is off the bar and over the view; while the button is
        // down the thumb still has to look held.
        QTest::mouseMove(&window, onBar(20) - QPoint(60, 0));
        break;
    case Pointer::DraggingView:
        m_rendering->hover(QPoint(60, 150));
        QTest::mousePress(&window, Qt::LeftButton, {}, QPoint(60, 150));
        for (const int y : {130, 110, 90, 70})
            QTest::mouseMove(&window, QPoint(60, y));
        // Makes sure the view has really taken the drag, as the row is about a moving view and not
        // about a pressed one.
        QVERIFY(view()->property("dragging").toBool());
        break;
    }

    const QImage image = m_rendering->grab(QStringLiteral("scrollbar-%1")
                                               .arg(QLatin1String(QTest::currentDataTag())));
    const QRectF thumbArea = thumb()->mapRectToScene(thumb()->boundingRect());
    const int middle = qRound(thumbArea.center().y());
    // 180 along the bar has to be free track in each row. Only the dragged view scrolls, by no
    // more than the 80 pixels of the drag out of 800, so the thumb stays near the top.
    const QPoint track = bar()->mapToScene(QPointF(bar()->width() / 2, 180)).toPoint();
    const QPoint trackEdge = bar()->mapToScene(QPointF(0, 180)).toPoint();
    // The thumb's place is measured, as it differs between the bars and moves with the dragged
    // view. Its leftmost column shows the border, its centre column the fill.
    const QPoint thumbEdge(qFloor(thumbArea.left()), middle);
    const QPoint thumbInside(qFloor(thumbArea.center().x()), middle);
    const auto expect = [&image](const QPoint &at, const QColor &colour, const char *what) {
        QVERIFY2(QmlRendering::sameColour(image.pixelColor(at), colour, 3),
                 qPrintable(QStringLiteral("%1: %2 instead of %3").arg(QLatin1String(what),
                     QmlRendering::describe(image, at), colour.name())));
    };
    expect(track, palette.trackFill, "track fill");
    expect(trackEdge, palette.trackBorder, "track border");
    expect(thumbInside, palette.thumbFill, "thumb fill");
    expect(thumbEdge, palette.thumbBorder, "thumb border");
    // Sent for rows without a press too; it keeps a held button from carrying over into the next
    // row.
    QTest::mouseRelease(&window, Qt::LeftButton, {}, QPoint(60, 100));
}

void TestScrollBars::resizeCursorOfReviewBar_data()
{
    QTest::addColumn<int>("orientation");
    QTest::addColumn<Qt::CursorShape>("cursor");

    QTest::newRow("vertical") << int(Qt::Vertical) << Qt::SizeVerCursor;
    QTest::newRow("horizontal") << int(Qt::Horizontal) << Qt::SizeHorCursor;
}

void TestScrollBars::resizeCursorOfReviewBar()
{
    QFETCH(int, orientation);
    QFETCH(Qt::CursorShape, cursor);

    QVERIFY(load(Bar::Review));
    bar()->setProperty("orientation", orientation);
    const QList<QQuickItem *> children = bar()->childItems();
    // The mouse area is picked by class name, as its class is private to Qt, and the cursor is
    // read from the item, so no pointer has to hover over it.
    const auto pointer = std::find_if(children.cbegin(), children.cend(), [](QQuickItem *child) {
        return child->inherits("QQuickMouseArea");
    });
    QVERIFY(pointer != children.cend());
    QCOMPARE((*pointer)->cursor().shape(), cursor);
}

QTEST_MAIN(TestScrollBars)
#include "tst_scrollbars.moc"
