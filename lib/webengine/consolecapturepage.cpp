#include "consolecapturepage.h"

#include <utility>

ConsoleCapturePage::ConsoleCapturePage(Hook hook, QObject *parent)
    : QWebEnginePage(parent)
    , m_hook(std::move(hook))
{
}

ConsoleCapturePage::ConsoleCapturePage(QWebEngineProfile *profile, Hook hook, QObject *parent)
    : QWebEnginePage(profile, parent)
    , m_hook(std::move(hook))
{
}

// The hook may capture its owner: it must be gone before the page's own teardown.
ConsoleCapturePage::~ConsoleCapturePage()
{
    m_hook = nullptr;
}

void ConsoleCapturePage::javaScriptConsoleMessage(JavaScriptConsoleMessageLevel,
                                                  const QString &message, int, const QString &)
{
    if (m_hook)
        m_hook(message);
}
