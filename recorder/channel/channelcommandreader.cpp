/*
 * Cuts the channel's byte stream into lines and turns them into commands. read appends to m_buffer
 * and takeLines removes the complete lines, so a line split over several calls is put together
 * first; parseLine then picks the parser by how the line starts. A line that fits no form adds
 * nothing. One longer than maxLineBytes is dropped whole, with m_discarding carrying that over to
 * later calls.
 */
#include "channel/channelcommandreader.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <cmath>
#include <initializer_list>

namespace {

const QByteArray snapshotTag = QByteArrayLiteral("snapshot|");
const QByteArray clickTag = QByteArrayLiteral("click|");

ChannelCommand commandOf(ChannelCommand::Kind kind)
{
    ChannelCommand command;
    command.kind = kind;
    return command;
}

bool areFinite(std::initializer_list<double> values)
{
    return std::all_of(values.begin(), values.end(), [](double v) { return std::isfinite(v); });
}

ChannelCommand clickAt(double x, double y, double nx, double ny, qint64 timestampMs)
{
    ChannelCommand command = commandOf(ChannelCommand::Kind::Click);
    command.x = x;
    command.y = y;
    command.nx = nx;
    command.ny = ny;
    command.timestampMs = timestampMs;
    return command;
}

} // namespace

QList<ChannelCommand> ChannelCommandReader::read(const QByteArray &bytes)
{
    m_buffer += bytes;
    QList<ChannelCommand> commands;
    takeLines(commands);
    // What takeLines leaves is one unfinished line. Its beginning is dropped here, and takeLines
    // drops the rest up to the line feed.
    if (m_buffer.size() > maxLineBytes) {
        m_buffer.clear();
        m_discarding = true;
    }
    // Older browsers send click lists without a line feed.
    if (m_buffer.startsWith('|')) {
        const QList<QByteArray> fields = m_buffer.split('|');
        // Asks for at least one pair: "|10|20" splits into an empty field, 10 and 20, while "|10"
        // has two fields and stays in the buffer.
        if (fields.size() > 2) {
            m_buffer.clear();
            parseLegacyClicks(fields, commands);
        }
    }
    return commands;
}

void ChannelCommandReader::takeLines(QList<ChannelCommand> &commands)
{
    for (qsizetype end = m_buffer.indexOf('\n'); end >= 0; end = m_buffer.indexOf('\n')) {
        // The length is tested here too, for an overlong line that arrives together with its line
        // feed.
        const bool overlong = m_discarding || end > maxLineBytes;
        const QByteArray line = overlong ? QByteArray() : m_buffer.left(end).trimmed();
        m_buffer.remove(0, end + 1);
        // The line feed ends the dropped line, so the next one is parsed normally.
        m_discarding = false;
        if (!line.isEmpty())
            parseLine(line, commands);
    }
    // Still set only if no line feed came: these bytes belong to the overlong line too, and
    // dropping them keeps the buffer from growing.
    if (m_discarding)
        m_buffer.clear();
}

void ChannelCommandReader::parseLine(const QByteArray &line, QList<ChannelCommand> &commands)
{
    if (line.startsWith(snapshotTag)) {
        ChannelCommand command = commandOf(ChannelCommand::Kind::Snapshot);
        // Later bars stay in the id: "snapshot|a|b" gives "a|b".
        command.snapshotId = line.mid(snapshotTag.size());
        commands.append(command);
    } else if (line.startsWith(clickTag)) {
        parseClick(line.split('|'), commands);
    } else if (line.startsWith('|')) {
        parseLegacyClicks(line.split('|'), commands);
    } else {
        parseAction(line, commands);
    }
}

void ChannelCommandReader::parseClick(const QList<QByteArray> &fields,
                                      QList<ChannelCommand> &commands)
{
    // The tag is field 0, so four numbers make five fields, and the time is an optional sixth:
    // "click|10|20|0.5|0.25" gives timestampMs 0.
    if (fields.size() < 5)
        return;
    const qint64 timestamp = fields.size() >= 6 ? fields.at(5).toLongLong() : 0;
    const double x = fields.at(1).toDouble();
    const double y = fields.at(2).toDouble();
    const double nx = fields.at(3).toDouble();
    const double ny = fields.at(4).toDouble();
    if (areFinite({x, y, nx, ny}))
        commands.append(clickAt(x, y, nx, ny, timestamp));
}

void ChannelCommandReader::parseLegacyClicks(const QList<QByteArray> &fields,
                                             QList<ChannelCommand> &commands)
{
    // Field 0 is the empty text before the first bar. "|10|20|30|40" gives clicks at 10,20 and
    // 30,40, and a last number without a partner is left out.
    for (int j = 1; j + 1 < fields.size(); j += 2) {
        const double x = fields.at(j).toDouble();
        const double y = fields.at(j + 1).toDouble();
        if (areFinite({x, y}))
            commands.append(clickAt(x, y, -1, -1, 0));
    }
}

void ChannelCommandReader::parseAction(const QByteArray &line, QList<ChannelCommand> &commands)
{
    // Text that is not a JSON object ends as an empty action, which matches no name below, so it
    // needs no error path.
    const QString action = QJsonDocument::fromJson(line).object().value(QLatin1String("action"))
                               .toString();
    if (action == QLatin1String("stop"))
        commands.append(commandOf(ChannelCommand::Kind::Stop));
    else if (action == QLatin1String("exit"))
        commands.append(commandOf(ChannelCommand::Kind::Exit));
    else if (action == QLatin1String("pause"))
        commands.append(commandOf(ChannelCommand::Kind::Pause));
    else if (action == QLatin1String("unpause"))
        commands.append(commandOf(ChannelCommand::Kind::Unpause));
}
