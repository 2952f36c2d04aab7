/*
 * Sends synthetic mouse, key and close events to a real Qt Quick window and checks which of them
 * UiActionAudit writes to the log, and with what content. The audit sits on the application as an
 * event filter, so it sees an event before its receiver does; LogCapture collects the messages,
 * and auditLines turns them back into JSON objects. Each test function gets a new window, audit
 * and capture from init, so line counts start at zero. Several tests also check that the event
 * still reached its control.
 */
#include "session/uiactionaudit.h"

#include "logcapture.h"

#include <QGuiApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QKeyEvent>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <memory>

namespace {

// Must stay above 33, so that the chain goes on below the depth where the audit is expected to
// stop.
constexpr int kNestedLevels = 40;

// A panel with a button, a text field and, at the right, items nested deeper
// than the audit descends: a Rectangle at depth 32 (the panel is at depth 1),
// a Text at 33, plain Items elsewhere (the panel's right-hand item is at 2).
QByteArray panelQml()
{
    // The chain starts at depth 3, because the panel and its right-hand item take depths 1 and 2.
    // Each item lies at the origin of its parent with the same size, so one point hits the whole
    // chain.
    QByteArray nested;
    for (int depth = 3; depth <= kNestedLevels; ++depth) {
        const char *type = depth == 32 ? "Rectangle" : depth == 33 ? "Text" : "Item";
        nested += QByteArray(type) + " { width: 100; height: 100\n";
    }
    // One brace for each item opened above: depths 3 to 40 make 38 items, which is kNestedLevels -
    // 2. The right-hand item and the panel are closed in the text that follows.
    nested += QByteArray(kNestedLevels - 2, '}');
    return "import QtQuick\n"
           "Item {\n"
           "  width: 400; height: 300\n"
           "  property int presses: 0\n"
           "  property alias typed: field.text\n"
           "  Rectangle { objectName: \"button\"; x: 10; y: 10; width: 100; height: 40\n"
           "    MouseArea { anchors.fill: parent; onPressed: presses++ } }\n"
           "  TextInput { id: field; x: 10; y: 100; width: 150; height: 30; focus: true }\n"
           "  Item { x: 250; y: 10; width: 100; height: 100\n"
        + nested + "\n  }\n}\n";
}

} // namespace

class TestUiActionAudit : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void mousePressNamesTheControl();
    void doubleClickGivesOneLine();
    void commandKeysAreAudited_data();
    void commandKeysAreAudited();
    void typedTextIsNeverAudited();
    void heldKeyGivesOneLine();
    void windowCloseHasNoControl();
    void deepControlIsTheOneAtDepth32();
    void overlayTakingNoPressIsLookedThrough();
    void otherObjectsAreIgnored();

private:
    // The audit lines written since the capture began, as JSON objects.
    QList<QJsonObject> auditLines() const;
    // Narrows auditLines to one action, for input that may also cause lines of other actions.
    QList<QJsonObject> linesOfAction(const QString &action) const;

    // Cleanup releases these in a fixed order of its own: the window and its items have to go
    // before the engine that created the items.
    std::unique_ptr<QQmlEngine> m_engine;
    std::unique_ptr<QQuickWindow> m_window;
    std::unique_ptr<UiActionAudit> m_audit;
    std::unique_ptr<LogCapture> m_capture;
    QQuickItem *m_panel = nullptr;
};

// Builds the scene first and starts the audit and the capture last, so that showing and activating
// the window leaves no lines to count.
void TestUiActionAudit::init()
{
    m_engine = std::make_unique<QQmlEngine>();
    m_window = std::make_unique<QQuickWindow>();
    m_window->resize(400, 300);
    QQmlComponent component(m_engine.get());
    // The URL is not loaded. It gives the inline text a file name, which the tests expect back as
    // the component "AuditPanel.qml".
    component.setData(panelQml(), QUrl(QStringLiteral("qrc:/audit/AuditPanel.qml")));
    m_panel = qobject_cast<QQuickItem *>(component.create());
    QVERIFY2(m_panel, qPrintable(component.errorString()));
    // The parent item puts the panel into the scene but does not own it; the QObject parent set
    // next makes the window delete it.
    m_panel->setParentItem(m_window->contentItem());
    m_panel->setParent(m_window.get());
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    // The key tests need the text field to hold the active focus, so init waits until the window
    // is active.
    m_window->requestActivate();
    QVERIFY(QTest::qWaitForWindowActive(m_window.get()));

    // The context names replaced by the input's own keys of the same names.
    m_audit = std::make_unique<UiActionAudit>([] {
        return QJsonObject{{QStringLiteral("application"), QStringLiteral("browser")},
                           {QStringLiteral("caseId"), QStringLiteral("C-20261217-090000000UTC")},
                           {QStringLiteral("acquisitionId"),
                            QStringLiteral("A-20261217-090100000UTC")},
                           {QStringLiteral("evidenceId"), QString()},
                           {QStringLiteral("action"), QStringLiteral("forged")}};
    });
    // A filter on the application object sees the events of every object in the main thread, so
    // the choice of what to audit lies with UiActionAudit itself.
    qApp->installEventFilter(m_audit.get());
    m_capture = std::make_unique<LogCapture>();
}

// The capture and the audit end before the window does, so closing it is neither logged nor
// audited. The panel pointer is cleared because the window has deleted the panel.
void TestUiActionAudit::cleanup()
{
    m_capture.reset();
    m_audit.reset();
    m_window.reset();
    m_engine.reset();
    m_panel = nullptr;
}

QList<QJsonObject> TestUiActionAudit::auditLines() const
{
    QList<QJsonObject> lines;
    const QString prefix = QStringLiteral("ActionAudit ");
    for (const QString &message : m_capture->messages()) {
        if (!message.startsWith(prefix))
            continue;
        // Text that is no valid JSON gives an empty object here, which has no "event" and is
        // therefore dropped by the next check.
        const QJsonObject line =
            QJsonDocument::fromJson(message.mid(prefix.size()).toUtf8()).object();
        if (line.value("event").toString() == QLatin1String("ui_action"))
            lines.append(line);
    }
    return lines;
}

QList<QJsonObject> TestUiActionAudit::linesOfAction(const QString &action) const
{
    QList<QJsonObject> matching;
    for (const QJsonObject &line : auditLines()) {
        if (line.value("action").toString() == action)
            matching.append(line);
    }
    return matching;
}

void TestUiActionAudit::mousePressNamesTheControl()
{
    // The button covers x 10 to 110 and y 10 to 50, so this point is inside it.
    QTest::mousePress(m_window.get(), Qt::LeftButton, Qt::NoModifier, QPoint(30, 25));
    QTest::mouseRelease(m_window.get(), Qt::LeftButton, Qt::NoModifier, QPoint(30, 25));

    const QList<QJsonObject> lines = auditLines();
    // One line for a press and a release: the release is not audited.
    QCOMPARE(lines.size(), 1);
    const QJsonObject line = lines.first();
    QCOMPARE(line.value("action").toString(), QStringLiteral("mouse_press"));
    QCOMPARE(line.value("button").toInt(), int(Qt::LeftButton));
    QCOMPARE(line.value("x").toDouble(), 30.0);
    QCOMPARE(line.value("y").toDouble(), 25.0);
    // The mouse area fills the button: the deepest item under the point.
    QCOMPARE(line.value("controlType").toString(), QStringLiteral("QQuickMouseArea"));
    QCOMPARE(line.value("component").toString(), QStringLiteral("AuditPanel.qml"));
    QCOMPARE(line.value("application").toString(), QStringLiteral("browser"));
    QCOMPARE(line.value("caseId").toString(), QStringLiteral("C-20261217-090000000UTC"));
    QCOMPARE(line.value("acquisitionId").toString(), QStringLiteral("A-20261217-090100000UTC"));
    // The context gives an empty evidenceId; the key must still be in the line.
    QVERIFY(line.contains("evidenceId"));
    QCOMPARE(line.value("origin").toString(), QStringLiteral("user_input"));
    QVERIFY(!line.value("utc").toString().isEmpty());
    // The event must still arrive at the mouse area, whose handler counts the press.
    QCOMPARE(line.value("pid").toInteger(), QCoreApplication::applicationPid());
    // Audited, not swallowed.
    QCOMPARE(m_panel->property("presses").toInt(), 1);
}

void TestUiActionAudit::doubleClickGivesOneLine()
{
    // The right-hand item ends at y 110 and the button and the field lie to the left, so this
    // point meets the bare panel.
    QTest::mouseDClick(m_window.get(), Qt::RightButton, Qt::NoModifier, QPoint(300, 200));

    const QList<QJsonObject> doubles = linesOfAction(QStringLiteral("double_click"));
    QCOMPARE(doubles.size(), 1);
    QCOMPARE(doubles.first().value("button").toInt(), int(Qt::RightButton));
    // The class name is read from the object because the panel declares properties of its own, for
    // which QML generates a type name.
    QCOMPARE(doubles.first().value("x").toDouble(), 300.0);
    // Nothing under the point but the panel itself.
    QCOMPARE(doubles.first().value("controlType").toString(),
             QString::fromLatin1(m_panel->metaObject()->className()));
    // The simulated double click begins with an ordinary press, which keeps its own line. How many
    // presses there are is left open.
    QVERIFY(!linesOfAction(QStringLiteral("mouse_press")).isEmpty());
}

void TestUiActionAudit::commandKeysAreAudited_data()
{
    QTest::addColumn<int>("key");
    QTest::newRow("Escape") << int(Qt::Key_Escape);
    QTest::newRow("Tab") << int(Qt::Key_Tab);
    QTest::newRow("Return") << int(Qt::Key_Return);
    QTest::newRow("Enter") << int(Qt::Key_Enter);
}

void TestUiActionAudit::commandKeysAreAudited()
{
    QFETCH(int, key);
    // Read before the click, since a key such as Tab may move the focus; the line must name the
    // item that had it when the key came.
    QQuickItem *focused = m_window->activeFocusItem();
    QVERIFY(focused);
    QTest::keyClick(m_window.get(), Qt::Key(key));

    const QList<QJsonObject> lines = auditLines();
    QCOMPARE(lines.size(), 1);
    QCOMPARE(lines.first().value("action").toString(), QStringLiteral("command_key"));
    QCOMPARE(lines.first().value("key").toInt(), key);
    QCOMPARE(lines.first().value("controlType").toString(),
             QString::fromLatin1(focused->metaObject()->className()));
    QCOMPARE(lines.first().value("component").toString(), QStringLiteral("AuditPanel.qml"));
}

void TestUiActionAudit::typedTextIsNeverAudited()
{
    for (const char letter : QByteArray("Secret42"))
        QTest::keyClick(m_window.get(), letter);
    // Space makes the text "Secret42 " and Backspace takes the blank away again, so the final
    // "Secret42" shows that both keys arrived, though neither is audited.
    QTest::keyClick(m_window.get(), Qt::Key_Space);
    QTest::keyClick(m_window.get(), Qt::Key_Backspace);

    QCOMPARE(auditLines().size(), 0);
    // The field got every key: the audit swallows none.
    QCOMPARE(m_panel->property("typed").toString(), QStringLiteral("Secret42"));
    // Looks at each captured message, not just the audit lines, so text leaking through another
    // log call is found too.
    for (const QString &message : m_capture->messages())
        QVERIFY2(!message.contains(QLatin1String("Secret")), qPrintable(message));
}

void TestUiActionAudit::heldKeyGivesOneLine()
{
    QTest::keyPress(m_window.get(), Qt::Key_Return);
    // What the system sends while the key stays down.
    for (int i = 0; i < 5; ++i) {
        // The last argument marks the event as an auto-repeat. With the first press the window
        // gets six presses of Return, and one line is expected.
        QKeyEvent repeat(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier,
                         QStringLiteral("\r"), true);
        QCoreApplication::sendEvent(m_window.get(), &repeat);
    }
    QTest::keyRelease(m_window.get(), Qt::Key_Return);

    QCOMPARE(linesOfAction(QStringLiteral("command_key")).size(), 1);
    // The second count rules out repeats logged under another action.
    QCOMPARE(auditLines().size(), 1);
}

void TestUiActionAudit::windowCloseHasNoControl()
{
    QVERIFY(m_window->close());

    const QList<QJsonObject> lines = auditLines();
    QCOMPARE(lines.size(), 1);
    QCOMPARE(lines.first().value("action").toString(), QStringLiteral("window_close"));
    // The keys must be missing altogether; an empty string would fail here.
    QVERIFY(!lines.first().contains("controlType"));
    QVERIFY(!lines.first().contains("component"));
}

void TestUiActionAudit::deepControlIsTheOneAtDepth32()
{
    // The right-hand item starts at (250, 10), so this point is (10, 10) inside it and inside each
    // nested item. Stopping a level later would give the Text at depth 33.
    QTest::mouseClick(m_window.get(), Qt::LeftButton, Qt::NoModifier, QPoint(260, 20));

    const QList<QJsonObject> presses = linesOfAction(QStringLiteral("mouse_press"));
    QCOMPARE(presses.size(), 1);
    QCOMPARE(presses.first().value("controlType").toString(), QStringLiteral("QQuickRectangle"));
}

// A window-wide item on top that takes no press itself, with a zone at its edge that does,
// as a frameless window's resize area: a press beside the zone names the control under it.
void TestUiActionAudit::overlayTakingNoPressIsLookedThrough()
{
    QQmlComponent component(m_engine.get());
    component.setData("import QtQuick\n"
                      "Item {\n"
                      "  anchors.fill: parent\n"
                      "  TextInput { x: 10; y: 10; width: 100; height: 40 }\n"
                      "  Item { anchors.fill: parent; z: 1000\n"
                      "    MouseArea { width: 7; height: parent.height } }\n"
                      "}\n",
                      QUrl(QStringLiteral("qrc:/audit/Overlay.qml")));
    // Owned by this function and deleted on return, before cleanup destroys the engine.
    std::unique_ptr<QQuickItem> overlaid(qobject_cast<QQuickItem *>(component.create()));
    QVERIFY2(overlaid, qPrintable(component.errorString()));
    // Added after the panel, so it is stacked above it. Its anchors take effect here, as it has no
    // parent until now.
    overlaid->setParentItem(m_window->contentItem());

    // Lies in the text field and outside the 7 pixel zone. The cover above has z 1000 but accepts
    // no press, so the field is named.
    QTest::mouseClick(m_window.get(), Qt::LeftButton, Qt::NoModifier, QPoint(30, 25));
    // With x 3 this press is inside the zone, so the mouse area is named although it is a child of
    // the cover.
    QTest::mouseClick(m_window.get(), Qt::LeftButton, Qt::NoModifier, QPoint(3, 150));

    const QList<QJsonObject> presses = linesOfAction(QStringLiteral("mouse_press"));
    QCOMPARE(presses.size(), 2);
    QCOMPARE(presses.at(0).value("controlType").toString(), QStringLiteral("QQuickTextInput"));
    QCOMPARE(presses.at(0).value("component").toString(), QStringLiteral("Overlay.qml"));
    QCOMPARE(presses.at(1).value("controlType").toString(), QStringLiteral("QQuickMouseArea"));
}

void TestUiActionAudit::otherObjectsAreIgnored()
{
    // A plain window is not a Qt Quick window of the program.
    QWindow plain;
    plain.resize(100, 100);
    plain.show();
    QVERIFY(QTest::qWaitForWindowExposed(&plain));
    QTest::mouseClick(&plain, Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
    QTest::keyClick(&plain, Qt::Key_Escape);
    plain.close();
    // Events of items, not windows, and other event types of the window.
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    // Sent straight to the item, as Qt Quick does when it passes a window's key on. Auditing this
    // too would give two lines for one key.
    QCoreApplication::sendEvent(m_panel, &escape);
    QTest::mouseMove(m_window.get(), QPoint(50, 50));
    QTest::mouseRelease(m_window.get(), Qt::LeftButton, Qt::NoModifier, QPoint(50, 50));

    QCOMPARE(auditLines().size(), 0);
}

// The windows need a GUI application, which this macro creates when the test is built with Qt Gui.
QTEST_MAIN(TestUiActionAudit)

#include "tst_uiactionaudit.moc"
