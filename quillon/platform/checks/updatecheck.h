#pragma once

#include <QString>

// The installer's maintenance tool beside the program, asked whether an
// update exists and started to install it. A Debian installation has no such
// tool: then there is no update to offer. The tool holds none of the
// manager's descriptors and none of the session's secrets.
class UpdateCheck
{
public:
    explicit UpdateCheck(const QString &programFolder);

    // The version the tool offers, or empty (no tool, no answer, time-out,
    // an answer that is not XML or names no update).
    QString offeredVersion(int timeoutMs = 30000) const;
    // Starts the tool's updater on its script, detached; false when it could
    // not be started.
    bool startUpdater() const;

    static QString versionInAnswer(const QByteArray &answer);

private:
    QString toolPath() const;

    QString m_programFolder;
};
