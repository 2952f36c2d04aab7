#pragma once

#include <QString>
#include <QStringList>
#include <QtGlobal>

// Records every log message of the process while it lives, then hands each
// one on to the handler that was installed before (so QTest::ignoreMessage
// keeps working). Captures may be made while others live: each sees the
// messages from its own start. Messages may come from any thread.
class LogCapture
{
public:
    LogCapture();
    ~LogCapture();

    QStringList messages() const;
    // The messages in which the text occurs; empty when none.
    QStringList messagesContaining(const QString &text) const;
    // The messages of that logging category ("default" for unqualified ones).
    QStringList messagesInCategory(const QString &category) const;

private:
    Q_DISABLE_COPY_MOVE(LogCapture)

    static void handle(QtMsgType type, const QMessageLogContext &context, const QString &text);

    qsizetype m_start = 0; // the first captured message that is this capture's
};
