#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>

// The reverse tunnels of the fake device ("adb reverse"): device socket
// "localabstract:<name>" to host "tcp:<port>". Answers the "reverse:" service
// requests as adbd does: "OKAY" (twice for a new tunnel), the framed list, or
// "FAIL" and a hex4-framed reason.
class FakeReverseTunnels
{
public:
    // request: the service without "reverse:", e.g. "forward:localabstract:x;tcp:27183".
    QByteArray answer(const QString &request);
    // The host spec a device socket is tunnelled to; empty when none.
    QString hostSpec(const QString &deviceSpec) const;
    QMap<QString, QString> forwards() const;

private:
    QByteArray forward(const QString &specs, bool rebind);
    QByteArray remove(const QString &deviceSpec);
    QByteArray list() const;

    QMap<QString, QString> m_forwards;
};
