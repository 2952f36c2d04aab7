#pragma once

#include "session/sessioninfo.h"

#include <QObject>
#include <QPointer>
#include <QSharedPointer>
#include <QString>

class Configuration;
class QElapsedTimer;
class QQmlApplicationEngine;
class Telemetry;

// The case manager's controller: it takes over from the start-up, closes the
// splash and shows the case manager's window, published to QML as
// `controller`. Its tables, acquisitions and the rest of its window come
// later; this holds what the start-up and the browser runs need of it.
class QuillonController : public QObject
{
    Q_OBJECT
    Q_PROPERTY(SessionInfo *session READ session CONSTANT)
    Q_PROPERTY(bool wiresharkExist READ wiresharkExist CONSTANT)

public:
    // The splash stays at least this long after construction began.
    static constexpr int SplashMinimumMs = 8000;

    QuillonController(Telemetry *telemetry, QQmlApplicationEngine *engine,
                      QSharedPointer<SessionInfo> session, Configuration *configuration,
                      const QString &automate, QObject *parent = nullptr);
    ~QuillonController() override;

    SessionInfo *session() const { return m_session.data(); }
    bool wiresharkExist() const { return m_wiresharkExist; }
    QString automate() const { return m_automate; }

public slots:
    // After every browser process has ended: the browser may have changed
    // whether it asks for a comment.
    void BrowserFinished();
    // The configured proxy's record into the settings file; other keys stay.
    void saveProxy();

private:
    void holdSplash(const QElapsedTimer &started);

    Telemetry *m_telemetry;
    QQmlApplicationEngine *m_engine;
    QSharedPointer<SessionInfo> m_session;
    Configuration *m_configuration;
    QString m_automate;
    bool m_wiresharkExist = false;
};
