#include "harstreamhandler.h"

#include "traffic/har/harstreamstate.h"

HarStreamHandler::HarStreamHandler(Mode mode, int targetEntry, StreamBodyConsumer *consumer)
    : m_state(std::make_unique<State>())
{
    m_state->mode = mode;
    m_state->targetEntry = mode == Mode::Body ? targetEntry : -1;
    m_state->consumer = mode == Mode::Body ? consumer : nullptr;
}

HarStreamHandler::~HarStreamHandler() = default;

QString HarStreamHandler::error() const
{
    return m_state->error;
}

QList<HarEntrySummary> HarStreamHandler::takeSummaries()
{
    return std::exchange(m_state->summaries, {});
}

bool HarStreamHandler::targetSeen() const
{
    return m_state->targetSeen;
}

bool HarStreamHandler::targetContentSeen() const
{
    return m_state->targetContentSeen;
}

bool HarStreamHandler::targetTextSeen() const
{
    return m_state->targetTextSeen;
}
