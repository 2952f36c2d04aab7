#pragma once

#include <QObject>
#include <QStringList>

class CanaryWatcher;
class LoopbackTrap;

// What left the review's web views under test, for QML cases: connections and datagrams that
// reached the loopback trap, canary files opened or read. Holds neither; GUI thread.
class EscapeWatch : public QObject
{
    Q_OBJECT
public:
    EscapeWatch(LoopbackTrap &trap, CanaryWatcher &canaries);

    Q_INVOKABLE int reached() const;
    Q_INVOKABLE QStringList canariesRead() const;
    Q_INVOKABLE void reset();

private:
    LoopbackTrap &m_trap;
    CanaryWatcher &m_canaries;
};
