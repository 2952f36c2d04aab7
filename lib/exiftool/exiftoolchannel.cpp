/*
 * Splits the stream into whole lines and runs them through three states: waiting for the marker,
 * collecting, ready. reset() must come before the next answer, since a ready channel ignores
 * further lines.
 */
#include "exiftoolchannel.h"

namespace {

const QByteArray AwaitMarker = QByteArrayLiteral("{await");
const QByteArray ReadyMarker = QByteArrayLiteral("{ready}\n");

} // namespace

void ExifToolChannel::reset()
{
    m_pending.clear();
    m_output.clear();
    m_id = -1;
    m_ready = false;
}

void ExifToolChannel::feed(const QByteArray &bytes)
{
    m_pending.append(bytes);
    qsizetype end = m_pending.indexOf('\n');
    qsizetype start = 0;
    while (end >= 0) {
        takeLine(m_pending.mid(start, end + 1 - start));
        start = end + 1;
        end = m_pending.indexOf('\n', start);
    }
    // An unfinished last line stays for the next call: "ab\ncd" hands on "ab\n" and keeps "cd".
    m_pending.remove(0, start);
}

void ExifToolChannel::takeLine(QByteArray line)
{
    if (line.endsWith("\r\n"))
        line.remove(line.size() - 2, 1);
    if (m_ready)
        return;
    if (m_id < 0) {
        if (line.startsWith(AwaitMarker) && line.endsWith("}\n")) {
            bool ok = false;
            const int id = line.mid(AwaitMarker.size(), line.size() - AwaitMarker.size() - 2)
                               .toInt(&ok);
            // An unreadable id becomes 0, which no longer counts as waiting, so lines are
            // collected under it.
            m_id = ok ? id : 0;
        }
        return;
    }
    m_output.append(line);
    if (line.endsWith(ReadyMarker)) {
        m_output.chop(ReadyMarker.size());
        m_ready = true;
    }
}

bool ExifToolChannel::isReady() const
{
    return m_ready;
}

int ExifToolChannel::awaitedId() const
{
    return m_id;
}

QByteArray ExifToolChannel::output() const
{
    return m_output;
}
