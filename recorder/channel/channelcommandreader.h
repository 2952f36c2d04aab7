#pragma once

#include "channel/channelcommand.h"

#include <QByteArray>
#include <QList>

// Splits the bytes of the control channel into commands: one per line (blank
// lines and unknown lines dropped, white space trimmed), and an unterminated
// legacy click list ("|x|y...") at once. Keeps the unfinished rest. A line
// longer than any command is dropped whole, also while it is still arriving,
// and so is a click whose numbers are not finite.
class ChannelCommandReader
{
public:
    static constexpr int maxLineBytes = 64 * 1024;

    QList<ChannelCommand> read(const QByteArray &bytes);
    QByteArray pending() const { return m_buffer; }

private:
    void takeLines(QList<ChannelCommand> &commands);
    static void parseLine(const QByteArray &line, QList<ChannelCommand> &commands);
    static void parseClick(const QList<QByteArray> &fields, QList<ChannelCommand> &commands);
    static void parseLegacyClicks(const QList<QByteArray> &fields,
                                  QList<ChannelCommand> &commands);
    static void parseAction(const QByteArray &line, QList<ChannelCommand> &commands);

    QByteArray m_buffer;
    // The rest of an overlong line is dropped up to its line feed.
    bool m_discarding = false;
};
