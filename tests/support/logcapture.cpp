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

// The category of each captured message, in the same order.
QStringList &capturedCategories()
{
    static QStringList categories;
    return categories;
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
    capturedCategories().clear();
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

QStringList LogCapture::messagesInCategory(const QString &category) const
{
    const QMutexLocker locker(&captureMutex());
    QStringList found;
    for (qsizetype i = 0; i < captured().size(); ++i) {
        if (capturedCategories().at(i) == category)
            found.append(captured().at(i));
    }
    return found;
}

void LogCapture::handle(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    QtMessageHandler previous = nullptr;
    {
        const QMutexLocker locker(&captureMutex());
        captured().append(text);
        capturedCategories().append(QString::fromUtf8(context.category ? context.category
                                                                       : "default"));
        previous = previousHandler();
    }
    if (previous)
        previous(type, context, text);
}
