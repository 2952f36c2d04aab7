#pragma once

#include "integrity/check/integritycheck.h"

#include <QJsonObject>
#include <QObject>
#include <QString>

// Verifies cases and acquisitions against their recorded digests and keeps
// the last result per package in a status file; busy while a run goes on.
class IntegrityVerifier : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)

public:
    // The status file is read once, here; one that cannot be read or holds
    // no JSON object counts as empty.
    IntegrityVerifier(const QString &statusFile, QObject *parent = nullptr);

    bool busy() const { return m_busy; }

    // False while a run goes on or when no run can start.
    bool start(const IntegrityCheck::Request &request);
    // What the last verification of that package found; false when it was
    // never verified.
    bool isAltered(const QString &caseDirectory, const QString &id) const;
    // The status file's member name for a package of a case folder: the same
    // folder written differently gives the same key.
    static QString statusKey(const QString &caseDirectory, const QString &id);

signals:
    void busyChanged();
    void finished();

private:
    QString m_statusFile;
    QJsonObject m_status;
    bool m_busy = false;
};
