/*
 * Checks how long a grab made by ItemGrab::start lives once its caller has dropped the shared
 * pointer. Each test gets a fresh exposed window with one 120 by 80 item. A QPointer watches the
 * result object without keeping it alive, so it turns null at the moment the object is destroyed.
 */
#include "capture/itemgrab.h"

#include <QGuiApplication>
#include <QPointer>
#include <QQuickItem>
#include <QQuickItemGrabResult>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

#include <memory>

// A grab its caller gives up before it is ready stays alive until the scene
// graph has rendered it, or until its window is gone; one that could not
// start is null.
class TestItemGrab : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void givenUpGrabLivesUntilReady();
    void givenUpGrabGoesWithItsWindow();
    void grabThatCannotStartIsNull_data();
    void grabThatCannotStartIsNull();

private:
    // Owns the item below through its content item, so m_item dangles once the window is reset.
    std::unique_ptr<QQuickWindow> m_window;
    QQuickItem *m_item = nullptr;
};

void TestItemGrab::init()
{
    m_window = std::make_unique<QQuickWindow>();
    m_window->resize(200, 100);
    m_item = new QQuickItem(m_window->contentItem());
    m_item->setSize(QSizeF(120, 80));
    m_window->show();
    // The scene graph renders for an exposed window; without this wait, ready might not come.
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
}

void TestItemGrab::cleanup()
{
    m_window.reset();
    m_item = nullptr;
}

void TestItemGrab::givenUpGrabLivesUntilReady()
{
    QSharedPointer<QQuickItemGrabResult> result = ItemGrab::start(m_item, QSize());
    QVERIFY(result);
    const QPointer<QQuickItemGrabResult> grab(result.data());
    QSignalSpy ready(grab.data(), &QQuickItemGrabResult::ready);
    // Drops the caller's reference; from here something else has to keep the grab alive.
    result.reset();
    QVERIFY(grab);
    QVERIFY(ready.wait(20000));
    QVERIFY(grab);
    // The empty size passed to start leaves the image at the item's own size.
    QCOMPARE(grab->image().size(), QSize(120, 80));
    // The release may come a little after ready, so this polls.
    QTRY_VERIFY(!grab);
}

void TestItemGrab::givenUpGrabGoesWithItsWindow()
{
    QSharedPointer<QQuickItemGrabResult> result = ItemGrab::start(m_item, QSize());
    QVERIFY(result);
    const QPointer<QQuickItemGrabResult> grab(result.data());
    result.reset();
    // No event loop has run since the start, so the grab is still pending when its window goes.
    m_window.reset();
    QVERIFY(!grab);
}

void TestItemGrab::grabThatCannotStartIsNull_data()
{
    QTest::addColumn<bool>("withItem");
    QTest::addColumn<QSize>("size");
    QTest::newRow("no item") << false << QSize(10, 10);
    QTest::newRow("empty item") << true << QSize(0, 0);
}

void TestItemGrab::grabThatCannotStartIsNull()
{
    QFETCH(bool, withItem);
    QFETCH(QSize, size);
    if (withItem) {
        m_item->setSize(QSizeF(size));
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression("grabToImage: item has invalid dimensions"));
    }
    // Counts the window's direct children: a start that fails must not leave a helper object
    // behind.
    const auto holds = [this] {
        return m_window->findChildren<QObject *>(QString(), Qt::FindDirectChildrenOnly).size();
    };
    const qsizetype before = holds();
    QVERIFY(!ItemGrab::start(withItem ? m_item : nullptr, QSize()));
    QCOMPARE(holds(), before);
}

QTEST_MAIN(TestItemGrab)
#include "tst_itemgrab.moc"
