#include "requestcorrelator.h"

#include <cstdlib>

void RequestCorrelator::setWindowMs(qint64 ms) { m_windowMs = ms; }

QString RequestCorrelator::keyOf(const QString &profile, const QByteArray &method,
                                 const QUrl &url)
{
    return profile + QChar(0x1f) + QString::fromLatin1(method.toUpper()) + QChar(0x1f)
           + url.adjusted(QUrl::RemoveFragment).toString(QUrl::FullyEncoded);
}

void RequestCorrelator::recordIntercept(const Intercepted &call)
{
    m_pending[keyOf(call.profileStorageName, call.method, call.url)].append(call);
}

RequestCorrelator::Match RequestCorrelator::take(const QString &profileStorageName,
                                                 const QByteArray &method, const QUrl &url,
                                                 qint64 timeMs)
{
    Match match;
    const auto it = m_pending.find(keyOf(profileStorageName, method, url));
    if (it == m_pending.end() || it->isEmpty()) {
        addEngineFidelity(match.fidelity, EngineFidelity::InterceptorCallUnmatched);
        return match;
    }
    int best = -1;
    int inWindow = 0;
    for (int i = 0; i < it->size(); ++i) {
        const qint64 distance = std::llabs(it->at(i).timeMs - timeMs);
        if (distance > m_windowMs)
            continue;
        ++inWindow;
        if (best < 0 || distance < std::llabs(it->at(best).timeMs - timeMs))
            best = i;
    }
    if (best < 0) {
        addEngineFidelity(match.fidelity, EngineFidelity::InterceptorCallUnmatched);
        return match;
    }
    match.found = true;
    match.call = it->takeAt(best);
    if (inWindow > 1)
        addEngineFidelity(match.fidelity, EngineFidelity::InterceptorMatchAmbiguous);
    if (it->isEmpty())
        m_pending.erase(it);
    return match;
}

void RequestCorrelator::expire(qint64 nowMs)
{
    for (auto it = m_pending.begin(); it != m_pending.end();) {
        QList<Intercepted> &calls = it.value();
        calls.erase(std::remove_if(calls.begin(), calls.end(),
                                   [&](const Intercepted &call) {
                                       return nowMs - call.timeMs > m_windowMs;
                                   }),
                    calls.end());
        it = calls.isEmpty() ? m_pending.erase(it) : std::next(it);
    }
}

int RequestCorrelator::pendingCount() const
{
    int count = 0;
    for (const QList<Intercepted> &calls : m_pending)
        count += calls.size();
    return count;
}
