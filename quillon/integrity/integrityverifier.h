#pragma once

#include <QObject>
#include <QString>

// Verifies cases and acquisitions against their recorded digests and keeps
// the last result per package in a status file; busy while a run goes on.
class IntegrityVerifier : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)

public:
    IntegrityVerifier(const QString &statusFile, QObject *parent = nullptr);

    bool busy() const { return m_busy; }

signals:
    void busyChanged();
    void finished();

private:
    QString m_statusFile;
    bool m_busy = false;
};
