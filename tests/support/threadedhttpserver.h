#pragma once

#include <QObject>
#include <QThread>

#include <functional>

class LocalHttpServer;

// A LocalHttpServer on a thread of its own, for code under test that blocks
// the test's thread while a client of its own (a child process, say) talks to
// the server. The server is reached only through run().
class ThreadedHttpServer
{
public:
    ThreadedHttpServer();
    ~ThreadedHttpServer();

    // Runs the work with the server on the server's thread and waits for it.
    void run(const std::function<void(LocalHttpServer &)> &work);

private:
    Q_DISABLE_COPY_MOVE(ThreadedHttpServer)

    QThread m_thread;
    QObject m_context;
    LocalHttpServer *m_server = nullptr;
};
