#include "completebodies.h"

#include "database/acquisitiondatabase.h"
#include "database/capturedtraffic/tablerequestresponse.h"

#include <chrono>

namespace {

using Store = RequestResponseBodyStore;

// The page's redirects are at most this many hops long.
constexpr qint64 MaxRedirectIndex = 3;

} // namespace

CompleteBodies::CompleteBodies(AcquisitionDatabase &database, qint64 minimumBytes)
    : m_store(database.getTableRequestResponse()->bodyStore())
    , m_minimumBytes(minimumBytes)
{
}

bool CompleteBodies::hasStore() const
{
    return m_store != nullptr;
}

int CompleteBodies::now()
{
    ask();
    m_known = m_answer.get();
    return m_known;
}

bool CompleteBodies::atLeast(int expected)
{
    if (m_answer.valid()
        && m_answer.wait_for(std::chrono::seconds(0)) == std::future_status::ready)
        m_known = m_answer.get();
    if (m_known >= expected)
        return true;
    if (!m_answer.valid())
        ask();
    return false;
}

void CompleteBodies::ask()
{
    m_answer = std::async(std::launch::async, [store = m_store, minimum = m_minimumBytes] {
        const quint64 last = store->lastCaptureId().captureId;
        int complete = 0;
        for (quint64 id = 1; id <= last; ++id) {
            for (qint64 hop = 0; hop <= MaxRedirectIndex; ++hop) {
                const Store::BodyKey key{QString::number(id), Store::Direction::Response, hop, 0};
                const Store::BodyInfo info = store->bodyInfo(key).info;
                complete += info.state == Store::State::Complete && info.capturedSize >= minimum;
            }
        }
        return complete;
    });
}
