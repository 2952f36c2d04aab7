#pragma once

#include "norvalib_global.h"

#include <QWebEnginePage>

#include <functional>

// A page that hands every console message of its scripts to a hook.
// Thread: the main thread, like every web engine page.
class NORVALIB_EXPORT ConsoleCapturePage : public QWebEnginePage
{
    Q_OBJECT

public:
    using Hook = std::function<void(const QString &)>;

    ConsoleCapturePage(Hook hook, QObject *parent = nullptr);
    // A page of that profile, which must outlive it.
    ConsoleCapturePage(QWebEngineProfile *profile, Hook hook, QObject *parent = nullptr);
    ~ConsoleCapturePage() override;

protected:
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString &message,
                                  int lineNumber, const QString &sourceId) override;

private:
    Hook m_hook;
};
