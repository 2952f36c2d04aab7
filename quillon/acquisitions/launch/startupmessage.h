#pragma once

#include <QByteArray>
#include <QString>

// The messages the browser sends on the acquisition start-up channel: "READY "
// with a compact JSON object and one line feed, and, for a screen acquisition
// once its recording runs, "RECORDING\n" on a connection of its own.
namespace StartupMessage {

inline constexpr char ReadyPrefix[] = "READY ";
inline constexpr char Recording[] = "RECORDING\n";
inline constexpr char Continue[] = "CONTINUE\n";
inline constexpr int MaximumReadyBytes = 1024;

// What the bytes received so far on one connection amount to.
enum class BufferState {
    Incomplete,     // may still become a valid message: wait for more
    InvalidRequest, // cannot be a READY message ("Rejected invalid acquisition startup request")
    Ready,          // a READY message up to its first line feed, to be parsed
    Recording,      // exactly "RECORDING\n"
    Unexpected,     // not "RECORDING\n" after READY was accepted: dropped without a log line
};

// Judges a connection's buffer; readyAccepted: the launch's READY was accepted
// already, so only "RECORDING\n" may come.
BufferState judgeBuffer(const QByteArray &buffer, bool readyAccepted);

} // namespace StartupMessage

// True for a complete READY message: at most 1024 bytes, "READY ", a JSON
// object whose "ip" and "ciso2" are strings, and a line feed as its only and
// last line feed. Then country gets "ciso2" and address "ip" (null pointers
// are skipped); otherwise nothing is written.
bool parseStartupReadyMessage(const QByteArray &message, QString *country, QString *address);
