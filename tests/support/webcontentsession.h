#pragma once

#include "capturesession.h"

#include <QImage>
#include <QQuickItem>
#include <QString>
#include <QUrl>
#include <QVariant>
#include <QVariantList>

#include <functional>
#include <memory>

class QQuickWindow;

// The program's web acquisition content in its window, on the real controller,
// engine and evidence recorder (link quillon-fixture-web-content), with the
// first tab on a page of the session's page server. What the tests of the
// content's flows reach by name. Main thread only.
class WebContentSession
{
public:
    // artifacts: the folder the screen grabs go to. beforeOpen: see
    // CaptureSession::Options.
    explicit WebContentSession(
        const QString &artifacts,
        std::function<bool(QuillonFixture &fixture)> beforeOpen = nullptr);
    ~WebContentSession();

    bool isValid() const;
    CaptureSession &capture();
    QQuickWindow *window() const;
    QQuickItem *root() const;
    template <typename T = QObject>
    T *part(const char *objectName) const
    {
        return root()->findChild<T *>(QLatin1String(objectName));
    }
    // The main browser's current view; null without a tab.
    QObject *mainView() const;
    // The split browser's current view; null without a tab.
    QObject *splitView() const;
    // The item of that name once it is shown; null after 20 s.
    QObject *openItem(const char *objectName) const;
    // Clicks the button of that name once it is shown.
    bool click(const char *objectName) const;
    // Calls a function of the content root with up to nine arguments; a string
    // "<not invoked>" when there is no such function.
    QVariant call(const char *function, const QVariantList &arguments = {});
    // Runs a JavaScript expression in the content root's scope.
    QVariant evaluate(const QString &expression);
    // Loads the URL in the main view and waits for the load to end well.
    bool loadInMainView(const QUrl &url);
    // The message popup showing the text, once it is open; null after 10 s.
    QObject *openMessage(const QString &text) const;
    // What the screen shows once the window has drawn its latest state, saved
    // as <artifacts>/<name>.png.
    QImage grabScreen(const QString &name) const;
    // "evidence id|address" of every page shot, oldest first (sqlite3).
    QStringList pageshots() const;

private:
    Q_DISABLE_COPY_MOVE(WebContentSession)

    QString m_artifacts;
    std::unique_ptr<CaptureSession> m_session;
    QQuickWindow *m_window = nullptr;
    QQuickItem *m_root = nullptr;
};
