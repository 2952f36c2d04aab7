#include "sevenzipprogress.h"

#include <QRegularExpression>

#include <utility>

SevenZipProgress::SevenZipProgress(Callback callback)
    : m_callback(std::move(callback))
{
}

bool SevenZipProgress::feed(const QByteArray &chunk)
{
    if (!m_callback || m_cancelled)
        return !m_cancelled;
    m_pending += chunk;
    // The indicator redraws itself with backspaces; lines end in "\n" or "\r".
    qsizetype start = 0;
    for (qsizetype i = 0; i < m_pending.size(); ++i) {
        const char c = m_pending.at(i);
        if (c != '\b' && c != '\r' && c != '\n')
            continue;
        if (!report(m_pending.mid(start, i - start)))
            break;
        start = i + 1;
    }
    m_pending.remove(0, m_cancelled ? m_pending.size() : start);
    return !m_cancelled;
}

bool SevenZipProgress::report(const QByteArray &fragment)
{
    static const QRegularExpression percentForm(QStringLiteral("^\\s*(\\d{1,3})%(\\s|$)"));
    const QRegularExpressionMatch match = percentForm.match(QString::fromLatin1(fragment));
    if (!match.hasMatch())
        return true;
    return reportPercent(qMin(match.captured(1).toInt(), 100));
}

bool SevenZipProgress::finish()
{
    if (!m_callback || m_cancelled)
        return !m_cancelled;
    return reportPercent(100);
}

bool SevenZipProgress::reportPercent(int percent)
{
    if (percent <= m_lastPercent)
        return true;
    m_lastPercent = percent;
    m_cancelled = !m_callback(static_cast<quint64>(percent));
    return !m_cancelled;
}
