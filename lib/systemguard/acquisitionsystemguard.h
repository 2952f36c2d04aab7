#pragma once

#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QWindow>

#include <functional>

// Keeps the system from shutting down or falling into idle sleep while an
// acquisition runs: while armed, a shutdown block is held for the bound window
// once it has its native window, and an idle-sleep block for the process. On
// Linux both are logind inhibitor locks; forced shutdowns go through and are
// logged. Main thread only.
class AcquisitionSystemGuard : public QObject
{
    Q_OBJECT

public:
    // What the system reports while the guard lives (logind's signals).
    enum class SystemEvent {
        ShutdownStarting,  // a shutdown goes ahead despite the block (forced)
        ShutdownCancelled, // a shutdown that had started was called off
        Resumed,           // the machine woke from sleep
    };

    // The operating-system operations of the guard, replaceable as a whole.
    struct NativeApi
    {
        std::function<bool(quint64 window, const QString &reason)> createShutdownReason;
        std::function<void(quint64 window)> destroyShutdownReason;
        // A handle for the held request; 0 when none could be made.
        std::function<quint64(const QString &reason)> createPowerRequest;
        std::function<void(quint64 request)> clearPowerRequest;
        // Delivers the system's events to the handler on the context's thread
        // for as long as the context lives.
        std::function<void(QObject *context, std::function<void(SystemEvent)> handler)>
            watchSystemEvents;
    };

    // The operations over logind on the bus at that address; an empty address
    // means the system bus (which honours DBUS_SYSTEM_BUS_ADDRESS). Without
    // logind on that bus each operation logs one line and holds nothing.
    static NativeApi nativeApi(const QString &busAddress = QString());

    explicit AcquisitionSystemGuard(QObject *parent = nullptr);
    explicit AcquisitionSystemGuard(NativeApi api, QObject *parent = nullptr);
    ~AcquisitionSystemGuard() override;

    // Arms the guard with the reason shown to whoever tries to shut down;
    // does nothing while armed.
    void enable(const QString &reason);
    // Releases what is held; does nothing when not armed.
    void disable();
    bool isArmed() const;

public slots:
    // Binds the guard to a window (used as a QWindow); the block moves with it.
    void setWindow(QObject *window);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void registerReason();
    void releaseReason();
    void refreshPowerRequest();
    void clearPowerRequest();
    void onSystemEvent(SystemEvent event);

    NativeApi api;
    QPointer<QWindow> window;
    QMetaObject::Connection windowDestroyed;
    quint64 registeredWindow = 0;
    quint64 powerRequest = 0;
    QString reason;
    bool armed = false;
};
