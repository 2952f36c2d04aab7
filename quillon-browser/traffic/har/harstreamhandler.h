#pragma once

#include "traffic/har/harentrysummary.h"

#include <QList>
#include <QString>

#include <memory>

class StreamBodyConsumer;

// Checks the structure of a HAR while the streaming reader parses it. In
// index mode it keeps one bounded summary per entry; in body mode it keeps
// nothing and hands the response content text of one entry to a consumer.
// A handler serves one pass.
class HarStreamHandler
{
public:
    enum class Mode { Index, Body };

    // Index mode: target -1, no consumer. Body mode: the entry's position
    // in "entries" and the consumer of its text.
    HarStreamHandler(Mode mode, int targetEntry, StreamBodyConsumer *consumer);
    ~HarStreamHandler();
    HarStreamHandler(const HarStreamHandler &) = delete;
    HarStreamHandler &operator=(const HarStreamHandler &) = delete;

    // The first structural or consumer failure; empty when none.
    QString error() const;
    // Index mode, after a successful pass: the summaries in file order.
    QList<HarEntrySummary> takeSummaries();
    // Body mode: whether the target entry, its response content and that
    // content's "text" were seen.
    bool targetSeen() const;
    bool targetContentSeen() const;
    bool targetTextSeen() const;

private:
    friend class HarJsonEvents; // the parser's callbacks, in the reader's source
    struct State;
    std::unique_ptr<State> m_state;
};
