#pragma once

#include <QStringList>
#include <QWebEnginePage>

// A web page that keeps and announces what its scripts write to the console, the one
// way out of a page that has no web channel.
class ConsoleRecordingPage : public QWebEnginePage
{
    Q_OBJECT

public:
    explicit ConsoleRecordingPage(QWebEngineProfile *profile, QObject *parent = nullptr);

    QStringList consoleMessages() const { return m_messages; }

signals:
    void consoleMessage(const QString &message);

protected:
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString &message,
                                  int lineNumber, const QString &sourceID) override;

private:
    QStringList m_messages;
};
