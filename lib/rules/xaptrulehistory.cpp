// The numbered batches of matched rules that XAPTRuleEngine keeps for a user
// interface, which polls for the ones it has not seen.
#include "rules/xaptruleengine.h"

#include <QMetaObject>
#include <QThread>

namespace {

// Batches kept; older ones are gone for every caller.
const qsizetype BatchLimit = 512;

const QString SequenceKey = QStringLiteral("sequence");

quint64 batchNumber(const QVariantMap &batch)
{
    bool ok = false;
    const quint64 number = batch.value(SequenceKey).toString().toULongLong(&ok);
    return ok ? number : 0;
}

} // namespace

QVariantList XAPTRuleEngine::matchedRuleBatchesSince(quint64 sequence) const
{
    QVariantList newer;
    for (const QVariant &batch : m_matchedRuleBatches) {
        if (batchNumber(batch.toMap()) > sequence)
            newer.append(batch);
    }
    return newer;
}

void XAPTRuleEngine::rememberMatchedRuleBatch(const QVariantList &maps)
{
    if (QThread::currentThread() == thread()) {
        storeMatchedRuleBatch(maps);
        return;
    }
    // The evaluation does not wait for the object's thread; a batch still
    // queued when the engine goes is dropped with it.
    QMetaObject::invokeMethod(
        this, [this, maps] { storeMatchedRuleBatch(maps); }, Qt::QueuedConnection);
}

void XAPTRuleEngine::storeMatchedRuleBatch(const QVariantList &maps)
{
    if (maps.isEmpty())
        return;
    ++m_batchSequence;
    const QString number = QString::number(m_batchSequence);
    QVariantList rules;
    rules.reserve(maps.size());
    for (const QVariant &map : maps) {
        QVariantMap numbered = map.toMap();
        numbered.insert(SequenceKey, number);
        rules.append(numbered);
    }
    m_lastMatchedRule = rules.constLast().toMap();
    m_lastMatchedRuleBatch = {{SequenceKey, number},
                              {QStringLiteral("count"), qint64(rules.size())},
                              {QStringLiteral("rules"), rules}};
    m_matchedRuleBatches.append(m_lastMatchedRuleBatch);
    while (m_matchedRuleBatches.size() > BatchLimit)
        m_matchedRuleBatches.removeFirst();
    emit lastMatchedRuleChanged();
}
