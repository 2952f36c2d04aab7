#pragma once

#include <QByteArray>
#include <QString>

namespace StartupEndpointCheck {
class Cancellation;
}

// The browser's side of the start-up channel: it tells the case manager that
// its route works and waits for the go-ahead before it creates anything.
// Main thread only: the wait is a nested event loop.
class ReadinessHandshake
{
public:
    ReadinessHandshake() = delete;

    // Environment variable naming the channel; empty or unset: no manager waits.
    static const char ChannelEnv[];
    static const QByteArray ContinueAnswer;
    static constexpr int TimeoutMs = 10000;
    // The channel carries at most this many bytes per message.
    static constexpr int MaxMessageBytes = 1024;
    // An answer is judged at its first line feed or beyond this many bytes.
    static constexpr int AnswerJudgeBytes = 128;

    // "READY " + compact {"ciso2":..,"ip":..} + "\n".
    static QByteArray readyMessage(const QString &country, const QString &publicIp);
    // Sends readyMessage; a message over MaxMessageBytes is refused unsent.
    static bool reportStartupReadiness(const QString &channelName, const QString &country,
                                       const QString &publicIp, QString *error,
                                       int timeoutMs = TimeoutMs,
                                       const StartupEndpointCheck::Cancellation *cancellation
                                       = nullptr);
    // True when the manager answered exactly "CONTINUE\n" in time, or when the
    // channel name is empty; else false with error set when asked for. A
    // cancellation ends the wait at once, unconfirmed.
    static bool notifyAcquisitionManager(const QString &channelName, const QByteArray &message,
                                         QString *error, int timeoutMs = TimeoutMs,
                                         const StartupEndpointCheck::Cancellation *cancellation
                                         = nullptr);
    static QString failureText();
};
