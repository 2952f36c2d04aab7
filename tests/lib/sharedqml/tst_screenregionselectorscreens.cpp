/*
 * Creates the selector with a given screen index and checks which of two screens it covers. An
 * index outside the list falls back to the first screen.
 */
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QScreen>
#include <QTest>

#include <memory>

// The screen the selector covers, on an offscreen platform of two screens.
class TestScreenRegionSelectorScreens : public QObject
{
    Q_OBJECT

private slots:
    // A failure here stops the whole run, so the tests may rely on screens 0 and 1 being there.
    void initTestCase() { QCOMPARE(QGuiApplication::screens().size(), 2); }

    void coversTheChosenScreen_data()
    {
        QTest::addColumn<int>("screenIndex");
        QTest::addColumn<int>("covered");
        QTest::newRow("first") << 0 << 0;
        QTest::newRow("second") << 1 << 1;
        QTest::newRow("no such screen") << 5 << 0;
        QTest::newRow("negative") << -1 << 0;
    }

    void coversTheChosenScreen()
    {
        QFETCH(int, screenIndex);
        QFETCH(int, covered);
        // Declared before the selector, so the engine is destroyed after the window that uses it.
        QQmlEngine engine;
        QQmlComponent component(&engine, QUrl(QStringLiteral("qrc:/ScreenRegionSelector.qml")));
        std::unique_ptr<QQuickWindow> selector(qobject_cast<QQuickWindow *>(
            component.createWithInitialProperties({{"screenIndex", screenIndex}})));
        QVERIFY2(selector, qPrintable(component.errorString()));
        QMetaObject::invokeMethod(selector.get(), "showForSelection");
        QVERIFY(QTest::qWaitForWindowExposed(selector.get()));

        QScreen *expected = QGuiApplication::screens().at(covered);
        QCOMPARE(selector->screen(), expected);
        // The screen alone is not enough: the window must also have that screen's position and
        // size.
        QCOMPARE(selector->geometry(), expected->geometry());
        // Not X11: full screen.
        QCOMPARE(selector->visibility(), QWindow::FullScreen);
    }
};

QTEST_MAIN(TestScreenRegionSelectorScreens)
#include "tst_screenregionselectorscreens.moc"
