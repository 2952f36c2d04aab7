/*
 * Overrides the page's console hook to store each message and pass it on as a signal.
 */
#include "consolerecordingpage.h"

ConsoleRecordingPage::ConsoleRecordingPage(QWebEngineProfile *profile, QObject *parent)
    : QWebEnginePage(profile, parent)
{
}

void ConsoleRecordingPage::javaScriptConsoleMessage(JavaScriptConsoleMessageLevel,
                                                    const QString &message, int, const QString &)
{
    // Stored first, so a slot that reads consoleMessages() finds it.
    m_messages.append(message);
    emit consoleMessage(message);
}
