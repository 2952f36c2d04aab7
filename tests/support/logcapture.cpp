#include "logcapture.h"

#include <QMutex>
#include <QMutexLocker>

namespace {

QMutex &captureMutex()
{
    static QMutex mutex;
    return mutex;
}

QStringList &captured()
{
    static QStringList messages;
    return messages;
}

QtMessageHandler &previousHandler()
{
    static QtMessageHandler handler = nullptr;
    return handler;
}

} // namespace

LogCapture::LogCapture()
{
    const QMutexLocker locker(&captureMutex());
    captured().clear();
    m_previous = qInstallMessageHandler(&LogCapture::handle);
    previousHandler() = m_previous;
}

LogCapture::~LogCapture()
{
    qInstallMessageHandler(m_previous);
    const QMutexLocker locker(&captureMutex());
    previousHandler() = nullptr;
}

QStringList LogCapture::messages() const
{
    const QMutexLocker locker(&captureMutex());
    return captured();
}

QStringList LogCapture::messagesContaining(const QString &text) const
{
    return messages().filter(text);
}

void LogCapture::handle(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    QtMessageHandler previous = nullptr;
    {
        const QMutexLocker locker(&captureMutex());
        captured().append(text);
        previous = previousHandler();
    }
    if (previous)
        previous(type, context, text);
}
