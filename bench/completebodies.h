#pragma once

#include <QtGlobal>

#include <future>

class AcquisitionDatabase;
class RequestResponseBodyStore;

// How many response bodies of at least a given size are complete in the store,
// asked off the GUI thread (any thread may ask the store): each question waits
// for the store's work in progress, and the exchange rows cannot be read
// without asking it too. The answers are taken on the thread that made it.
class CompleteBodies
{
public:
    explicit CompleteBodies(AcquisitionDatabase &database, qint64 minimumBytes = 0);

    // Whether the database has a store to ask.
    bool hasStore() const;
    // Blocks until the count is known.
    int now();
    // Without blocking: whether the last answer that came says at least
    // expected; else the next question goes out.
    bool atLeast(int expected);

private:
    void ask();

    RequestResponseBodyStore *m_store;
    qint64 m_minimumBytes;
    std::future<int> m_answer;
    int m_known = -1;
};
