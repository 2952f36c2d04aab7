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

// The handler that was installed before the outermost capture, and how many
// captures live: a capture made while another lives shares its handler, so
// that the handler never hands a message on to itself.
QtMessageHandler &previousHandler()
{
    static QtMessageHandler handler = nullptr;
    return handler;
}

int &liveCaptures()
{
    static int count = 0;
    return count;
}

} // namespace

LogCapture::LogCapture()
{
    const QMutexLocker locker(&captureMutex());
    if (liveCaptures()++ == 0) {
        captured().clear();
        capturedCategories().clear();
        previousHandler() = qInstallMessageHandler(&LogCapture::handle);
    }
    m_start = captured().size();
}

LogCapture::~LogCapture()
{
    const QMutexLocker locker(&captureMutex());
    if (--liveCaptures() > 0)
        return;
    qInstallMessageHandler(previousHandler());
    previousHandler() = nullptr;
}

QStringList LogCapture::messages() const
{
    const QMutexLocker locker(&captureMutex());
    return captured().mid(m_start);
}

QStringList LogCapture::messagesContaining(const QString &text) const
{
    return messages().filter(text);
}

QStringList LogCapture::messagesInCategory(const QString &category) const
{
    const QMutexLocker locker(&captureMutex());
    QStringList found;
    for (qsizetype i = m_start; i < captured().size(); ++i) {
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
