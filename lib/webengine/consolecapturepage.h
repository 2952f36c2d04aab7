#pragma once

#include <QWebEnginePage>

#include <functional>

// A page that hands every console message of its scripts to a hook.
// Thread: the main thread, like every web engine page.
class ConsoleCapturePage : public QWebEnginePage
{
    Q_OBJECT

public:
    using Hook = std::function<void(const QString &)>;

    ConsoleCapturePage(Hook hook, QObject *parent = nullptr);
    ~ConsoleCapturePage() override;

protected:
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString &message,
                                  int lineNumber, const QString &sourceId) override;

private:
    Hook m_hook;
};
