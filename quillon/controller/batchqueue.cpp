#include "controller/batchqueue.h"

namespace {

const QLatin1Char DoneMark('+');

} // namespace

QString BatchQueue::set(const QString &text)
{
    clear();
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (const QString &line : lines) {
        const QString address = line.trimmed();
        if (!address.isEmpty())
            m_queue.append({withScheme(address), 0});
    }
    for (const Entry &entry : std::as_const(m_queue))
        m_all.append(entry.address);
    while (!m_queue.isEmpty() && m_queue.constFirst().address.startsWith(DoneMark))
        m_queue.removeFirst();
    QStringList queued;
    for (const Entry &entry : std::as_const(m_queue))
        queued.append(entry.address);
    return queued.join(QLatin1Char('\n'));
}

// A drive path ("C:\...") is kept as it is, as is anything with a scheme.
QString BatchQueue::withScheme(const QString &line)
{
    if (line.contains(QLatin1String(":/")) || line.contains(QLatin1String(":\\")))
        return line;
    return QStringLiteral("http://") + line;
}

void BatchQueue::clear()
{
    m_queue.clear();
    m_all.clear();
}

QString BatchQueue::head() const
{
    return m_queue.isEmpty() ? QString() : m_queue.constFirst().address;
}

int BatchQueue::headProxiesUsed() const
{
    return m_queue.isEmpty() ? 0 : m_queue.constFirst().proxiesUsed;
}

int BatchQueue::takeProxy(int savedProxies)
{
    if (m_queue.isEmpty() || m_queue.constFirst().proxiesUsed >= savedProxies)
        return -1;
    return m_queue.first().proxiesUsed++;
}

// A head that went through more proxies than are saved now (some were deleted
// meanwhile) is done as well: it would otherwise never leave the queue.
bool BatchQueue::finishHead(bool throughEveryProxy, int savedProxies)
{
    if (m_queue.isEmpty())
        return false;
    if (throughEveryProxy && m_queue.constFirst().proxiesUsed < savedProxies)
        return false;
    const int position = doneCount();
    if (position >= 0 && position < m_all.size())
        m_all[position].prepend(DoneMark);
    m_queue.removeFirst();
    return true;
}
