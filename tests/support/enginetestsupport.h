#pragma once

// QQuickWebEngineView is declared only here in Qt 6.4 (see enginebridge/webviewadapter.h).
#include <QtWebEngineQuick/private/qquickwebengineview_p.h>

#include <QEventLoop>
#include <QGuiApplication>
#include <QList>
#include <QPointer>
#include <QSize>
#include <QTimer>
#include <QUrl>

#include <functional>
#include <memory>
#include <vector>

class QImage;
class QQmlEngine;
class QQuickItem;
class QQuickWindow;
class QWebEnginePage;

// Web-engine tests: the DevTools endpoint prepared before the application object,
// an offscreen application with Qt WebEngine Quick, and pages loaded and waited for.
// Thread: the main thread.
class EngineTestSupport
{
public:
    // A QQuickWebEngineView in an offscreen QQuickWindow of its own.
    class View
    {
    public:
        // profile: a QQuickWebEngineProfile, or null for the default profile.
        explicit View(QObject *profile = nullptr, const QSize &size = QSize(1024, 768));
        ~View();
        View(const View &) = delete;
        View &operator=(const View &) = delete;

        QQuickWebEngineView *item() const; // null once destroyed
        QQuickWindow *window() const;
        // Loads and waits; true when the load succeeded (decided by status alone).
        bool load(const QUrl &url, int timeoutMs = 30000);
        // Deletes the view now (the window stays).
        void destroyView();

    private:
        std::unique_ptr<QQmlEngine> m_engine;
        std::unique_ptr<QQuickWindow> m_window;
        QPointer<QQuickWebEngineView> m_item;
    };

    // Before the application object: the DevTools endpoint on a random loopback port,
    // offscreen platform and no sandbox unless the environment says otherwise.
    // Returns the port, 0 when the endpoint could not be prepared.
    static quint16 prepare();
    // The application with Qt WebEngine Quick initialised and OpenGL contexts shared.
    static std::unique_ptr<QGuiApplication> createApplication(int &argc, char **argv);
    // The same with a widgets application: for programs that link widgets, whose QTest
    // input functions read the application as a widgets one.
    static std::unique_ptr<QGuiApplication> createWidgetsApplication(int &argc, char **argv);
    // Loads the page and waits; true when it loaded successfully.
    static bool loadPage(QWebEnginePage &page, const QUrl &url, int timeoutMs = 20000);
    // Waits until the session registry has auto-attach in force; false on time-out.
    static bool waitForBridge(int timeoutMs = 15000);

    // Turns the event loop for a while (room for events that must not come).
    static void runEventLoop(int milliseconds);
    // Grabs the item until its picture passes the check; false on time-out. The
    // engine shows a loaded page only with a later compositor frame: until then
    // a grab shows an empty or white view.
    static bool waitForPaint(QQuickItem *item, const std::function<bool(const QImage &)> &painted,
                             int timeoutMs = 30000);

    // The program's arguments followed by engine switches. Qt 6.4 hands the engine
    // only the arguments after "--webEngineArgs", and none when
    // QTWEBENGINE_CHROMIUM_FLAGS is set, so that variable's switches move to the
    // arguments. The texts live as long as the process.
    static std::vector<char *> engineArguments(int argc, char **argv,
                                               const QList<QByteArray> &switches);
};

// main() of a QtTest class that drives web pages.
#define ENGINE_TEST_MAIN(TestClass)                                        \
    int main(int argc, char *argv[])                                       \
    {                                                                      \
        EngineTestSupport::prepare();                                      \
        const auto app = EngineTestSupport::createApplication(argc, argv); \
        TestClass test;                                                    \
        return QTest::qExec(&test, argc, argv);                            \
    }

// The same in a widgets application, for programs that link widgets and give QTest input.
#define ENGINE_WIDGETS_TEST_MAIN(TestClass)                                       \
    int main(int argc, char *argv[])                                              \
    {                                                                             \
        EngineTestSupport::prepare();                                             \
        const auto app = EngineTestSupport::createWidgetsApplication(argc, argv); \
        TestClass test;                                                           \
        return QTest::qExec(&test, argc, argv);                                   \
    }
