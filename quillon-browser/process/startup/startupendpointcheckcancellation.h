#pragma once

#include <QObject>

namespace StartupEndpointCheck {

// Set once, when the investigator closes the start-up window. Every wait of
// the start-up check also ends on cancelled(). Main thread only.
class Cancellation : public QObject
{
    Q_OBJECT

public:
    explicit Cancellation(QObject *parent = nullptr);

    bool isCancelled() const;
    // Sets the flag first, then emits cancelled(); later calls do nothing.
    void cancel();

signals:
    void cancelled();

private:
    bool m_cancelled = false;
};

} // namespace StartupEndpointCheck
