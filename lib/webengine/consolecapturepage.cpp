#include "consolecapturepage.h"

#include <utility>

ConsoleCapturePage::ConsoleCapturePage(Hook hook, QObject *parent)
    : QWebEnginePage(parent)
    , hook(std::move(hook))
{
}

// The hook may capture its owner: it must be gone before the page's own teardown.
ConsoleCapturePage::~ConsoleCapturePage()
{
    hook = nullptr;
}

void ConsoleCapturePage::javaScriptConsoleMessage(JavaScriptConsoleMessageLevel,
                                                  const QString &message, int, const QString &)
{
    if (hook)
        hook(message);
}
