/*
 * Feeds byte buffers to judgeBuffer and parseStartupReadyMessage and compares the answers with
 * tables. The first function sorts what has arrived so far by its start, size and line feed; its
 * second argument tells whether a READY came before. The second function judges the READY body and
 * fills the two targets. A buffer can therefore be Ready and still fail to parse, and the tables
 * keep the two answers in separate columns.
 */
#include "acquisitions/launch/startupmessage.h"

#include <QTest>

using StartupMessage::BufferState;

// Lets the test tables carry BufferState as a column type for addColumn and QFETCH. The macro has
// to stand at global scope, so it comes before the unnamed namespace.
Q_DECLARE_METATYPE(BufferState)

namespace {

// A READY message of exactly the given size, padded through a member the
// manager ignores.
QByteArray readyOfSize(int size)
{
    // Head and tail take 47 and 3 bytes, so a size of 1024 gets 974 fill bytes. A size below 50
    // cannot be met, as the result never gets shorter than head and tail together.
    const QByteArray head = R"(READY {"ip":"198.51.100.4","ciso2":"FR","pad":")";
    // An ordinary literal, because in a raw string the \n would stay a backslash and a letter. For
    // the same reason the rows below append "\n" as a literal of its own.
    const QByteArray tail = "\"}\n";
    return head + QByteArray(size - head.size() - tail.size(), 'x') + tail;
}

} // namespace

// The start-up channel's messages as the manager receives them: parts of a
// READY judged only once its line feed came, oversized and foreign requests
// refused at once, READY bodies that are no object with string "ip" and
// "ciso2" refused, and only "RECORDING\n" after READY.
class TestStartupMessage : public QObject
{
    Q_OBJECT

private slots:
    void readyMessages_data();
    void readyMessages();
    void afterReady_data();
    void afterReady();
    void nullTargetsAreSkipped();
};

void TestStartupMessage::readyMessages_data()
{
    QTest::addColumn<QByteArrayList>("parts");
    QTest::addColumn<BufferState>("state"); // after the last part; Incomplete before it
    QTest::addColumn<bool>("parsed");
    QTest::addColumn<QString>("country");
    QTest::addColumn<QString>("address");
    // Must equal the text that readyMessages puts into both targets before parsing; it stands for
    // a target that a refused message left alone.
    const QString none = QStringLiteral("unchanged");
    using S = BufferState;
    QTest::newRow("whole") << QByteArrayList{R"(READY {"ip":"203.0.113.7","ciso2":"PT"})" "\n"}
                           << S::Ready << true << "PT" << "203.0.113.7";
    QTest::newRow("three parts")
        << QByteArrayList{"REA", R"(DY {"ip":"192.0.2.1",)", R"("ciso2":"DE"})" "\n"}
        << S::Ready << true << "DE" << "192.0.2.1";
    QTest::newRow("other members ignored")
        << QByteArrayList{R"(READY {"ciso2":"IT","asn":7,"ip":"192.0.2.9"})" "\n"} << S::Ready
        << true << "IT" << "192.0.2.9";
    // Only the presence and the string type of the two members count here. The targets become
    // empty, which the "unchanged" start value keeps apart from not being written.
    QTest::newRow("empty strings pass") << QByteArrayList{R"(READY {"ip":"","ciso2":""})" "\n"}
                                        << S::Ready << true << "" << "";
    // The largest size accepted, with the line feed counted in. The next row is one byte longer
    // and otherwise equally well formed, so size alone decides.
    QTest::newRow("1024 bytes") << QByteArrayList{readyOfSize(1024)} << S::Ready << true << "FR"
                                << "198.51.100.4";
    QTest::newRow("1025 bytes") << QByteArrayList{readyOfSize(1025)} << S::InvalidRequest
                                << false << none << none;
    // 1026 bytes less the final line feed leave 1025: a buffer already over the limit is refused
    // without waiting for its line end.
    QTest::newRow("1025 bytes before any line feed")
        << QByteArrayList{readyOfSize(1026).chopped(1)} << S::InvalidRequest << false << none
        << none;
    // judgeBuffer answers Ready as soon as the line feed is in the buffer, even with bytes behind
    // it; refusing those bytes is the parser's part.
    QTest::newRow("bytes after the line feed")
        << QByteArrayList{R"(READY {"ip":"192.0.2.1","ciso2":"DE"})" "\nX"} << S::Ready << false
        << none << none;
    QTest::newRow("two line feeds")
        << QByteArrayList{R"(READY {"ip":"192.0.2.1","ciso2":"DE"})" "\n\n"} << S::Ready
        << false << none << none;
    QTest::newRow("an array") << QByteArrayList{R"(READY ["192.0.2.1","DE"])" "\n"} << S::Ready
                              << false << none << none;
    QTest::newRow("invalid JSON") << QByteArrayList{R"(READY {"ip":"192.0.2.1",)" "\n"}
                                  << S::Ready << false << none << none;
    QTest::newRow("missing ciso2") << QByteArrayList{R"(READY {"ip":"192.0.2.1"})" "\n"}
                                   << S::Ready << false << none << none;
    // The number is not converted to text: a member of the wrong type fails the whole message, and
    // the valid "ciso2" beside it is not handed out either.
    QTest::newRow("numeric ip") << QByteArrayList{R"(READY {"ip":3221225985,"ciso2":"DE"})" "\n"}
                                << S::Ready << false << none << none;
    QTest::newRow("RECORDING first") << QByteArrayList{"RECORDING\n"} << S::InvalidRequest
                                     << false << none << none;
    // "READ" could still become a READY, so it is Incomplete. "READX" differs at its fifth byte
    // and is refused before six bytes or a line feed have come.
    QTest::newRow("wrong start within six bytes")
        << QByteArrayList{"READ", "X"} << S::InvalidRequest << false << none << none;
    QTest::newRow("no blank after READY")
        << QByteArrayList{R"(READY{"ip":"192.0.2.1","ciso2":"DE"})" "\n"} << S::InvalidRequest
        << false << none << none;
    QTest::newRow("lower case") << QByteArrayList{R"(ready {"ip":"192.0.2.1","ciso2":"DE"})" "\n"}
                                << S::InvalidRequest << false << none << none;
}

// The parts arrive one by one into one buffer, as on one connection.
void TestStartupMessage::readyMessages()
{
    QFETCH(QByteArrayList, parts);
    QFETCH(BufferState, state);
    QFETCH(bool, parsed);
    QFETCH(QString, country);
    QFETCH(QString, address);
    QByteArray buffer;
    // Runs over all parts but the last, so a row with a single part skips the loop and is judged
    // once below.
    for (qsizetype i = 0; i + 1 < parts.size(); ++i) {
        buffer += parts.at(i);
        QCOMPARE(StartupMessage::judgeBuffer(buffer, false), BufferState::Incomplete);
    }
    buffer += parts.last();
    QCOMPARE(StartupMessage::judgeBuffer(buffer, false), state);
    QString gotCountry = QStringLiteral("unchanged");
    QString gotAddress = QStringLiteral("unchanged");
    // Called whatever the state was, so the parser has to refuse by itself, for example, the 1025
    // bytes that judgeBuffer already turned down.
    QCOMPARE(parseStartupReadyMessage(buffer, &gotCountry, &gotAddress), parsed);
    QCOMPARE(gotCountry, country);
    QCOMPARE(gotAddress, address);
}

void TestStartupMessage::afterReady_data()
{
    QTest::addColumn<QByteArray>("buffer");
    QTest::addColumn<BufferState>("state");
    QTest::newRow("nothing yet") << QByteArray() << BufferState::Incomplete;
    QTest::newRow("a part") << QByteArray("RECOR") << BufferState::Incomplete;
    QTest::newRow("RECORDING") << QByteArray("RECORDING\n") << BufferState::Recording;
    QTest::newRow("more than RECORDING") << QByteArray("RECORDING\nX") << BufferState::Unexpected;
    // Ten bytes, as long as "RECORDING\n", but with another last byte; no further input could turn
    // it into the expected message.
    QTest::newRow("no line feed") << QByteArray("RECORDINGX") << BufferState::Unexpected;
    // The same bytes are Ready when the second argument of judgeBuffer is false; after a READY
    // they are Unexpected.
    QTest::newRow("a second READY")
        << QByteArray(R"(READY {"ip":"192.0.2.1","ciso2":"DE"})" "\n") << BufferState::Unexpected;
}

void TestStartupMessage::afterReady()
{
    QFETCH(QByteArray, buffer);
    QFETCH(BufferState, state);
    QCOMPARE(StartupMessage::judgeBuffer(buffer, true), state);
}

// A null target drops only its own value: the other one is still written, and with both null the
// call merely tells whether the message is valid.
void TestStartupMessage::nullTargetsAreSkipped()
{
    const QByteArray message = R"(READY {"ip":"192.0.2.1","ciso2":"DE"})" "\n";
    QString country;
    QVERIFY(parseStartupReadyMessage(message, &country, nullptr));
    QCOMPARE(country, QStringLiteral("DE"));
    QString address;
    QVERIFY(parseStartupReadyMessage(message, nullptr, &address));
    QCOMPARE(address, QStringLiteral("192.0.2.1"));
    QVERIFY(parseStartupReadyMessage(message, nullptr, nullptr));
}

QTEST_GUILESS_MAIN(TestStartupMessage)
#include "tst_startupmessage.moc"
