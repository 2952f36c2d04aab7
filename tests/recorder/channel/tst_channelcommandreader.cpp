/*
 * Feeds byte chunks to one ChannelCommandReader and compares the commands it returns after each
 * chunk, and the bytes it still holds at the end, with a table. describe() turns a command into a
 * line of text, so commands are compared as strings. The rows cover JSON actions, snapshot and
 * click lines, the older click list that starts with a bar, input split over reads, and the limit
 * on line length. State carries over from chunk to chunk within a row, while each row starts with
 * a new reader.
 */
#include "channel/channelcommandreader.h"

#include <QTest>

namespace {

// One readable line per command, so that a table row states them all.
QString describe(const ChannelCommand &command)
{
    switch (command.kind) {
    case ChannelCommand::Kind::Snapshot:
        return QStringLiteral("snapshot ") + QString::fromLatin1(command.snapshotId);
    case ChannelCommand::Kind::Click:
        // arg() prints floating-point numbers with up to six significant digits and no trailing
        // zeros, so 10.500 is expected as "10.5".
        return QStringLiteral("click %1 %2 %3 %4 %5")
            .arg(command.x)
            .arg(command.y)
            .arg(command.nx)
            .arg(command.ny)
            .arg(command.timestampMs);
    case ChannelCommand::Kind::Stop:
        return QStringLiteral("stop");
    case ChannelCommand::Kind::Exit:
        return QStringLiteral("exit");
    case ChannelCommand::Kind::Pause:
        return QStringLiteral("pause");
    case ChannelCommand::Kind::Unpause:
        return QStringLiteral("unpause");
    }
    return {};
}

} // namespace

class TestChannelCommandReader : public QObject
{
    Q_OBJECT

private slots:
    void commandsAreRead_data();
    void commandsAreRead();
};

void TestChannelCommandReader::commandsAreRead_data()
{
    // The reads as they arrive, the commands after each read, and what is left waiting.
    QTest::addColumn<QList<QByteArray>>("reads");
    // Needs one list per read, as the test looks it up by the index of the read; {{}} stands for a
    // single read that yields no command.
    QTest::addColumn<QList<QStringList>>("expected");
    QTest::addColumn<QByteArray>("left");

    const QByteArray id = "0123456789abcdef0123456789abcdef";
    QTest::newRow("two commands in one read")
        << QList<QByteArray>{"{\"action\":\"pause\"}\n{\"action\":\"stop\"}\n"}
        << QList<QStringList>{{"pause", "stop"}} << QByteArray();
    // The first half yields nothing and is kept until the newline arrives; the carriage return
    // before it does not spoil the command.
    QTest::newRow("one command over two reads")
        << QList<QByteArray>{"{\"action\":\"st", "op\"}\r\n"}
        << QList<QStringList>{{}, {"stop"}} << QByteArray();
    QTest::newRow("every action")
        << QList<QByteArray>{"{\"action\":\"pause\"}\n{\"action\":\"unpause\"}\n"
                             "{\"action\":\"stop\"}\n{\"action\":\"exit\"}\n"}
        << QList<QStringList>{{"pause", "unpause", "stop", "exit"}} << QByteArray();
    // Five complete lines, the last one empty. They yield nothing and are used up, so none of them
    // is left pending.
    QTest::newRow("actions compared exactly")
        << QList<QByteArray>{"{\"action\":\"STOP\"}\n{\"action\":1}\n[\"stop\"]\nstop\n\n"}
        << QList<QStringList>{{}} << QByteArray();
    QTest::newRow("snapshot id taken as sent")
        << QList<QByteArray>{"snapshot|" + id + "\nsnapshot|" + id.toUpper() + "\n"}
        << QList<QStringList>{{"snapshot " + QString::fromLatin1(id),
                               "snapshot " + QString::fromLatin1(id.toUpper())}}
        << QByteArray();
    QTest::newRow("click with time stamp")
        << QList<QByteArray>{"click|10.500|20.000|0.250000|0.750000|1767000000123\n"}
        << QList<QStringList>{{"click 10.5 20 0.25 0.75 1767000000123"}} << QByteArray();
    QTest::newRow("click without time stamp")
        << QList<QByteArray>{"click|10|20|0.5|0.5\n"}
        << QList<QStringList>{{"click 10 20 0.5 0.5 0"}} << QByteArray();
    // Values of 2 for nx and ny come through unclamped, and the seventh field is ignored.
    QTest::newRow("click outside the area, extra fields")
        << QList<QByteArray>{"click|10|20|2|2|0|more\n"}
        << QList<QStringList>{{"click 10 20 2 2 0"}} << QByteArray();
    QTest::newRow("click with too few fields")
        << QList<QByteArray>{"click|10|20|0.5\n"} << QList<QStringList>{{}} << QByteArray();
    // The fields are taken in pairs, so four numbers make two clicks. This form carries neither nx
    // and ny nor a time, which become -1 and 0.
    QTest::newRow("legacy click list on a line")
        << QList<QByteArray>{"|1|2|3|4\n"}
        << QList<QStringList>{{"click 1 2 -1 -1 0", "click 3 4 -1 -1 0"}} << QByteArray();
    // The older form takes effect without a newline as soon as a second bar follows the first
    // number; the next three rows mark that border.
    QTest::newRow("unterminated legacy click at once")
        << QList<QByteArray>{"|100|200"} << QList<QStringList>{{"click 100 200 -1 -1 0"}}
        << QByteArray();
    // The empty y after the second bar counts as 0.
    QTest::newRow("unterminated legacy click without y")
        << QList<QByteArray>{"|100|"} << QList<QStringList>{{"click 100 0 -1 -1 0"}}
        << QByteArray();
    QTest::newRow("unterminated single field waits")
        << QList<QByteArray>{"|100"} << QList<QStringList>{{}} << QByteArray("|100");
    // An infinite or NaN value discards its own click only: of the pairs (-inf, 2) and (3, 4) on
    // the last line the second survives.
    QTest::newRow("clicks that are not finite")
        << QList<QByteArray>{"click|inf|20|0.5|0.5\nclick|10|20|nan|0.5\n|-inf|2|3|4\n"}
        << QList<QStringList>{{"click 3 4 -1 -1 0"}} << QByteArray();
    // Blanks are allowed before JSON, so without the length limit the padded line would be read as
    // a stop command.
    const QByteArray overlong(ChannelCommandReader::maxLineBytes, ' ');
    QTest::newRow("overlong line in one read")
        << QList<QByteArray>{overlong + "{\"action\":\"stop\"}\n{\"action\":\"exit\"}\n"}
        << QList<QStringList>{{"exit"}} << QByteArray();
    // The first read just fills the limit and the second passes it. From there the rest is skipped
    // up to the newline, and the exit command after it is read again as usual.
    QTest::newRow("overlong line dropped while it arrives")
        << QList<QByteArray>{overlong, " {\"action\":", "\"stop\"}\n{\"action\":\"exit\"}\n"}
        << QList<QStringList>{{}, {}, {"exit"}} << QByteArray();
    // The stop command is 17 bytes long, so the line without its newline has exactly maxLineBytes
    // bytes.
    QTest::newRow("a line of the longest length is read")
        << QList<QByteArray>{QByteArray(ChannelCommandReader::maxLineBytes - 17, ' '),
                             "{\"action\":\"stop\"}\n"}
        << QList<QStringList>{{}, {"stop"}} << QByteArray();
    QTest::newRow("unterminated command waits")
        << QList<QByteArray>{"{\"action\":\"stop\"}\n{\"act"}
        << QList<QStringList>{{"stop"}} << QByteArray("{\"act");
}

void TestChannelCommandReader::commandsAreRead()
{
    QFETCH(QList<QByteArray>, reads);
    QFETCH(QList<QStringList>, expected);
    QFETCH(QByteArray, left);
    ChannelCommandReader reader;
    for (int i = 0; i < reads.size(); ++i) {
        QStringList got;
        for (const ChannelCommand &command : reader.read(reads.at(i)))
            got << describe(command);
        QCOMPARE(got, expected.at(i));
    }
    QCOMPARE(reader.pending(), left);
}

QTEST_GUILESS_MAIN(TestChannelCommandReader)
#include "tst_channelcommandreader.moc"
