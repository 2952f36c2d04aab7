/*
 * Feeds hand-built certificate observations to a recorder and checks what it accepts, refuses,
 * announces and remembers. initTestCase makes two certificate chains for one host name; after that
 * each test or data row starts with a fresh recorder on its own file, which some tests replace to
 * get another view limit. Results are read back through the model rows, counters, error texts and
 * signals, and in the sealing test from the finished SQLite file as well. lastRecord parses the
 * JSON held in the newest view row, so it needs a row that has not been cleared or limited away.
 * Expected sequence numbers start at 2, because the session start takes the first one.
 */
#include "traffic/timelines/tlscertificaterecord.h"
#include "traffic/timelines/tlscertificatetimelinerecorder.h"

#include "opensslcertificates.h"
#include "otherthread.h"
#include "sqlite3program.h"
#include "timelinesealingprobe.h"

#include <QAbstractItemModelTester>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeZone>

#include <memory>

// The recorder as the controller and the certificate panel use it: refusals, endpoint
// keys, classification, the rows and counters, and the end of recording. The artifact
// itself is the writer's subject; here it only has to be accepted.
class tst_TlsCertificateTimelineRecorder : public QObject
{
    Q_OBJECT

public:
    // One observation of a classification sequence.
    struct Step
    {
        // Passed to the recorder as written here, blanks and capitals included, so a step can
        // check that two spellings share one endpoint memory.
        QString profileId;
        QString url;
        QList<QSslCertificate> verified;
        QList<QSslCertificate> received;
        QString eventType; // expected
    };

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void startsRecording();
    void profileIds_data();
    void profileIds();
    void endpoints_data();
    void endpoints();
    void chainsWithoutLeaf_data();
    void chainsWithoutLeaf();
    void leafFromReceivedChain();
    void classification_data();
    void classification();
    void sameRefusalSignalsOnce();
    void sequenceStartsAfterSessionStart();
    void invalidTimeIsNow();
    void rowRoles();
    void hostsSortedAndAnnouncedOnce();
    void viewLimitSlides();
    void viewLimitZeroKeepsNoRows_data();
    void viewLimitZeroKeepsNoRows();
    void clearView();
    void finalizeOnce();
    void requestedSealingLeavesTheThreadFree();
    void fromAnotherThread();
    void throughTheMetaObject();

private:
    // The defaults give an observation of the main view with no received chain, so the leaf then
    // has to come from the verified one.
    TlsCertificateObservation observation(const QString &url,
                                          const QList<QSslCertificate> &verified,
                                          const QList<QSslCertificate> &received = {},
                                          const QString &profileId = QStringLiteral("main")) const;
    // Needs at least one row in the view. After clearView, or with a view limit of zero, there is
    // no JSON to parse and the fields of the result read as empty or 0.
    QJsonObject lastRecord() const;
    std::unique_ptr<TlsCertificateTimelineRecorder> makeRecorder(int viewLimit);

    // Declared ahead of m_recorder: members are destroyed in reverse order, so the directory
    // outlasts a recorder that is still writing into it.
    std::unique_ptr<QTemporaryDir> m_dir;
    // Both chains are issued for example.test, so swapping one for the other changes the
    // certificates while the endpoint stays the same.
    OpenSslCertificates::Chain m_a;
    OpenSslCertificates::Chain m_b;
    std::unique_ptr<TlsCertificateTimelineRecorder> m_recorder;
    // Counts up over the whole run and is not reset between tests, so no two recorders made here
    // share a file.
    int m_artifacts = 0;
};

// The macro names Step from outside the class, which is why Step is public. It has to come before
// the first addColumn or QFETCH that uses the list type.
Q_DECLARE_METATYPE(QList<tst_TlsCertificateTimelineRecorder::Step>)
Q_DECLARE_METATYPE(QList<QSslCertificate>)

namespace {

// Carries no port, so its endpoint is example.test on the https default 443. Appending to the
// path, as one classification row does, keeps that endpoint.
const QString Url = QStringLiteral("https://example.test/page");

} // namespace

// Fills in everything a recorder needs to accept an observation. Tests that want one bad or
// unusual field pass it here or overwrite it in the returned value.
TlsCertificateObservation tst_TlsCertificateTimelineRecorder::observation(
    const QString &url, const QList<QSslCertificate> &verified,
    const QList<QSslCertificate> &received, const QString &profileId) const
{
    TlsCertificateObservation o;
    o.profileId = profileId;
    o.url = QUrl(url);
    o.terminalStatus = QStringLiteral("SUCCEEDED");
    // A fixed time lets the tests compare the exact text 2026-05-06T07:08:09.010Z. The 10
    // milliseconds also show that the fraction is padded to three digits.
    o.observedAtUtc = QDateTime(QDate(2026, 5, 6), QTime(7, 8, 9, 10), Qt::UTC);
    o.verifiedChain = verified;
    o.receivedChain = received;
    o.tlsProtocol = QStringLiteral("TLS 1.3");
    // This and the error flag differ from zero and false, so rowRoles would notice if either were
    // lost on the way to the row.
    o.certificateStatus = 4u;
    o.certificateHasError = true;
    return o;
}

// Takes the newest row, as new observations are appended at the end, and parses its evidence JSON
// into an independent copy. The copy stays usable after the recorder has been replaced.
QJsonObject tst_TlsCertificateTimelineRecorder::lastRecord() const
{
    const int last = m_recorder->rowCount() - 1;
    const QString json = m_recorder
                             ->data(m_recorder->index(last),
                                    TlsCertificateTimelineRecorder::EvidenceRecordJsonRole)
                             .toString();
    return QJsonDocument::fromJson(json.toUtf8()).object();
}

// Hands out A1, A2 and so on. When a test assigns the result to m_recorder, the new recorder is
// built before the old one is destroyed, so for a moment both exist and need different paths.
std::unique_ptr<TlsCertificateTimelineRecorder>
tst_TlsCertificateTimelineRecorder::makeRecorder(int viewLimit)
{
    const QString path =
        m_dir->filePath(QStringLiteral("acquisition/A%1-Certificates.sqlite").arg(++m_artifacts));
    // No QObject parent is given, since the unique_ptr is the one owner. A parent would delete the
    // recorder a second time.
    return std::make_unique<TlsCertificateTimelineRecorder>(path, nullptr, viewLimit);
}

// QtTest calls this before any of the _data functions, which is why those can already use m_a and
// m_b. If a check fails here, the tests are not run.
void tst_TlsCertificateTimelineRecorder::initTestCase()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    OpenSslCertificates openssl(m_dir->path());
    // The stem ends up in the issuer names: rowRoles expects "a Intermediate CA" for this chain.
    m_a = openssl.chain(QStringLiteral("a"), QStringLiteral("example.test"));
    m_b = openssl.chain(QStringLiteral("b"), QStringLiteral("example.test"));
    QVERIFY2(!m_a.leaf.isNull() && !m_b.leaf.isNull(), qPrintable(openssl.lastError()));
}

// QtTest calls this before each test function and again for each data row, so counters, endpoint
// memory and error text start empty every time. 100 rows are more than most tests record; the
// sealing test goes beyond that.
void tst_TlsCertificateTimelineRecorder::init()
{
    m_recorder = makeRecorder(100);
}

// Runs after a failed test too. The check macros return early from the test function, so releasing
// the recorder cannot be left to the tests themselves.
void tst_TlsCertificateTimelineRecorder::cleanup()
{
    m_recorder.reset();
}

// No event loop is run here, so both statuses have to read "recording" by the time the constructor
// has returned.
void tst_TlsCertificateTimelineRecorder::startsRecording()
{
    QCOMPARE(m_recorder->status(), QStringLiteral("recording"));
    QCOMPARE(m_recorder->sqliteStatus(), QStringLiteral("recording"));
    QCOMPARE(m_recorder->lastError(), QString());
    QCOMPARE(m_recorder->sqliteLastError(), QString());
    QVERIFY(m_recorder->sqliteOutputPath().endsWith(QLatin1String("-Certificates.sqlite")));
    QVERIFY(!m_recorder->sqliteFinalized());
    QCOMPARE(m_recorder->rowCount(), 0);
}

void tst_TlsCertificateTimelineRecorder::profileIds_data()
{
    QTest::addColumn<QString>("profileId");
    QTest::addColumn<QString>("recorded"); // "" when refused
    QTest::newRow("main") << "main" << "main";
    QTest::newRow("split") << "split" << "split";
    // The id is trimmed and put in lower case before it is compared, and that normalised form is
    // what gets recorded.
    QTest::newRow("capitals and blanks") << " Main " << "main";
    QTest::newRow("upper case split") << "SPLIT" << "split";
    QTest::newRow("other word") << "popup" << "";
    QTest::newRow("blank kept in the message") << " popup " << "";
    QTest::newRow("empty") << "" << "";
}

// An accepted id is checked in the JSON and in the row role, which have to agree. A refused one
// must leave the text, the status and one signal behind, and touch neither counters nor rows.
void tst_TlsCertificateTimelineRecorder::profileIds()
{
    QFETCH(QString, profileId);
    QFETCH(QString, recorded);
    QSignalSpy errors(m_recorder.get(), &TlsCertificateTimelineRecorder::writeError);
    const bool accepted = m_recorder->recordObservation(observation(Url, m_a.leafFirst(), {},
                                                                    profileId));
    QCOMPARE(accepted, !recorded.isEmpty());
    if (accepted) {
        QCOMPARE(lastRecord().value("profileId").toString(), recorded);
        QCOMPARE(m_recorder->data(m_recorder->index(0), TlsCertificateTimelineRecorder::ProfileIdRole)
                     .toString(),
                 recorded);
        QCOMPARE(errors.count(), 0);
        QCOMPARE(m_recorder->status(), QStringLiteral("recording"));
        return;
    }
    // Built from the id as it was passed in, not the trimmed one: " popup " is quoted with its
    // blanks, and an empty id gives got ''.
    const QString message =
        QStringLiteral("TLS certificate profile id must be 'main' or 'split', got '%1'")
            .arg(profileId);
    QCOMPARE(m_recorder->lastError(), message);
    QCOMPARE(m_recorder->status(), QStringLiteral("error"));
    QCOMPARE(errors.count(), 1);
    QCOMPARE(errors.at(0).at(0).toString(), message);
    QCOMPARE(m_recorder->totalObservationCount(), 0u);
    QCOMPARE(m_recorder->rowCount(), 0);
}

// The port is taken from the URL if present, otherwise from the scheme. In the refused rows the -1
// is a filler that endpoints does not compare.
void tst_TlsCertificateTimelineRecorder::endpoints_data()
{
    QTest::addColumn<QUrl>("url");
    QTest::addColumn<QString>("host"); // "" when refused
    QTest::addColumn<int>("port");
    // The host is put in lower case and loses its trailing dot, so both spellings of a name lead
    // to one endpoint.
    QTest::newRow("mixed case and trailing dot") << QUrl("https://Example.TEST./x") << "example.test"
                                                  << 443;
    QTest::newRow("https default") << QUrl("https://h.test") << "h.test" << 443;
    QTest::newRow("wss explicit") << QUrl("wss://h.test:8443/socket") << "h.test" << 8443;
    QTest::newRow("wss default") << QUrl("WSS://h.test/") << "h.test" << 443;
    QTest::newRow("http default") << QUrl("http://h.test/") << "h.test" << 80;
    QTest::newRow("ws default") << QUrl("ws://h.test/") << "h.test" << 80;
    // QUrl reports a missing port as -1, so an explicit 0 is a port of its own and must not be
    // replaced by 443.
    QTest::newRow("explicit port 0") << QUrl("https://h.test:0/") << "h.test" << 0;
    // The host is recorded in its ASCII form, the same form that hosts() and the display text
    // show.
    QTest::newRow("internationalised host")
        << QUrl(QStringLiteral("https://B\u00fccher.example/")) << "xn--bcher-kva.example" << 443;
    QTest::newRow("ip address") << QUrl("https://127.0.0.1:9443/") << "127.0.0.1" << 9443;
    // There is no default port to fall back on for ftp, so the endpoint is incomplete and refused.
    // The next row shows that the scheme itself is no obstacle once a port is given.
    QTest::newRow("ftp without port") << QUrl("ftp://h.test/file") << "" << -1;
    QTest::newRow("ftp with port") << QUrl("ftp://h.test:21/file") << "h.test" << 21;
    // The empty label between the dots leaves no valid host, so this ends like a URL without any
    // host.
    QTest::newRow("host without an ACE form") << QUrl("https://a..b/") << "" << -1;
    QTest::newRow("no host") << QUrl("https:///path") << "" << -1;
    QTest::newRow("empty url") << QUrl() << "" << -1;
}

void tst_TlsCertificateTimelineRecorder::endpoints()
{
    QFETCH(QUrl, url);
    QFETCH(QString, host);
    QFETCH(int, port);
    // The URL is set as a QUrl afterwards, so the recorder gets the very value of the data row
    // instead of one parsed again from text.
    TlsCertificateObservation o = observation(QString(), m_a.leafFirst());
    o.url = url;
    const bool accepted = m_recorder->recordObservation(o);
    QCOMPARE(accepted, !host.isEmpty());
    if (!accepted) {
        QCOMPARE(m_recorder->lastError(),
                 QStringLiteral("TLS certificate observation has an invalid URL endpoint '%1'")
                     .arg(url.toString()));
        QCOMPARE(m_recorder->hosts(), QStringList());
        return;
    }
    const QJsonObject record = lastRecord();
    QCOMPARE(record.value("host").toString(), host);
    // The fallback of -2 matters for the row with port 0: toInt() without it returns 0 for a
    // missing field, and the check would pass with no port recorded.
    QCOMPARE(record.value("port").toInt(-2), port);
    // The url field keeps the whole address in encoded form; normalising for the endpoint affects
    // host and port, not this field.
    QCOMPARE(record.value("url").toString(), url.toString(QUrl::FullyEncoded));
    QCOMPARE(record.value("scheme").toString(), url.scheme().toLower());
    QCOMPARE(m_recorder->hosts(), QStringList{host});
    QCOMPARE(m_recorder->data(m_recorder->index(0), Qt::DisplayRole).toString(),
             QStringLiteral("FIRST_OBSERVED %1:%2").arg(host).arg(port));
}

// Each case has no usable certificate at the front of the chain that supplies the leaf.
void tst_TlsCertificateTimelineRecorder::chainsWithoutLeaf_data()
{
    QTest::addColumn<QList<QSslCertificate>>("verified");
    QTest::addColumn<QList<QSslCertificate>>("received");
    QTest::newRow("both empty") << QList<QSslCertificate>() << QList<QSslCertificate>();
    // A good certificate further back does not stand in for the leaf; just the first entry counts.
    QTest::newRow("null leaf verified")
        << QList<QSslCertificate>{QSslCertificate(), m_a.intermediate} << QList<QSslCertificate>();
    // Bytes that are no certificate make a null QSslCertificate, so the list has one entry and
    // still no leaf.
    QTest::newRow("null leaf received")
        << QList<QSslCertificate>() << QList<QSslCertificate>{QSslCertificate(QByteArray("junk"))};
    // The verified chain supplies the leaf even when the received one has a good one.
    QTest::newRow("verified null, received good")
        << QList<QSslCertificate>{QSslCertificate()} << m_a.leafFirst();
}

void tst_TlsCertificateTimelineRecorder::chainsWithoutLeaf()
{
    QFETCH(QList<QSslCertificate>, verified);
    QFETCH(QList<QSslCertificate>, received);
    QSignalSpy counts(m_recorder.get(), &TlsCertificateTimelineRecorder::countsChanged);
    QVERIFY(!m_recorder->recordObservation(observation(Url, verified, received)));
    QCOMPARE(m_recorder->lastError(),
             QStringLiteral("TLS certificate observation for '%1' has no lossless leaf certificate")
                 .arg(Url));
    QCOMPARE(counts.count(), 0);
    QCOMPARE(m_recorder->totalObservationCount(), 0u);
    QCOMPARE(m_recorder->firstObservedCount(), 0u);
    QCOMPARE(m_recorder->hosts(), QStringList());
    // No sequence number and no endpoint memory was used.
    QVERIFY(m_recorder->recordObservation(observation(Url, m_a.leafFirst())));
    // The session start has number 1, so the first accepted observation is 2. Had the refusal
    // above used up a number, this would read 3.
    QCOMPARE(lastRecord().value("sequence").toInteger(), 2);
    QCOMPARE(lastRecord().value("eventType").toString(), QStringLiteral("FIRST_OBSERVED"));
}

// With no verified chain, the leaf, the chain length and the subject all come from the received
// one.
void tst_TlsCertificateTimelineRecorder::leafFromReceivedChain()
{
    QVERIFY(m_recorder->recordObservation(observation(Url, {}, m_a.leafFirst())));
    const QJsonObject record = lastRecord();
    QCOMPARE(record.value("leafSha256").toString(), TlsCertificateRecord::leafSha256(m_a.leaf));
    // toString() gives an empty string for a missing field as well, so this accepts either way of
    // saying that there was no verified chain.
    QCOMPARE(record.value("verifiedChainSha256").toString(), QString());
    QCOMPARE(record.value("receivedChainSha256").toString(),
             TlsCertificateRecord::chainSha256(m_a.leafFirst()));
    QCOMPARE(record.value("receivedChain").toArray().size(), 3);
    const QModelIndex row = m_recorder->index(0);
    QCOMPARE(m_recorder->data(row, TlsCertificateTimelineRecorder::ChainLengthRole).toInt(), 3);
    QCOMPARE(m_recorder->data(row, TlsCertificateTimelineRecorder::LeafSubjectRole).toString(),
             QStringLiteral("example.test"));
}

// An endpoint is profile, host and port. An observation is compared with the last one of its
// endpoint by leaf and by one chain: the received chain if there is one, otherwise the verified
// chain.
void tst_TlsCertificateTimelineRecorder::classification_data()
{
    QTest::addColumn<QList<Step>>("steps");
    const QString main = QStringLiteral("main");
    const QList<QSslCertificate> a = m_a.leafFirst();
    // Keeps the leaf of a on top of the issuers of b, so the chain fingerprint changes while the
    // leaf fingerprint does not.
    const QList<QSslCertificate> otherIntermediate = {m_a.leaf, m_b.intermediate, m_b.root};
    QTest::newRow("same leaf and received chain")
        << QList<Step>{{main, Url, a, a, "FIRST_OBSERVED"}, {main, Url, a, a, "REOBSERVED"},
                       {main, Url + "/other", a, a, "REOBSERVED"}};
    // The leaf alone would say REOBSERVED; the differing received chain makes it CHANGED. The
    // third step repeats the second and is REOBSERVED, as the memory was moved on by the change.
    QTest::newRow("other intermediate received, same leaf")
        << QList<Step>{{main, Url, a, a, "FIRST_OBSERVED"},
                       {main, Url, a, otherIntermediate, "CHANGED"},
                       {main, Url, a, otherIntermediate, "REOBSERVED"}};
    QTest::newRow("verified chain alone changes")
        << QList<Step>{{main, Url, a, {}, "FIRST_OBSERVED"},
                       {main, Url, otherIntermediate, {}, "CHANGED"}};
    // The received chain is the lone leaf both times and takes precedence, so the different
    // verified chain is recorded but does not count as a change.
    QTest::newRow("verified change hidden by the received chain")
        << QList<Step>{{main, Url, a, {m_a.leaf}, "FIRST_OBSERVED"},
                       {main, Url, otherIntermediate, {m_a.leaf}, "REOBSERVED"}};
    // Just the latest certificate is remembered, not a history: going back to a differs from b and
    // is CHANGED again.
    QTest::newRow("other leaf and back")
        << QList<Step>{{main, Url, a, {}, "FIRST_OBSERVED"},
                       {main, Url, m_b.leafFirst(), {}, "CHANGED"},
                       {main, Url, a, {}, "CHANGED"}};
    // " Split" is normalised before the lookup, so the third step finds the memory of the second.
    QTest::newRow("split view has its own key")
        << QList<Step>{{main, Url, a, {}, "FIRST_OBSERVED"},
                       {"split", Url, a, {}, "FIRST_OBSERVED"},
                       {" Split", Url, a, {}, "REOBSERVED"}};
    // The scheme is not part of the endpoint: http with port 443 meets the memory left by https.
    // An explicit 443 equals the default one.
    QTest::newRow("other port is another endpoint")
        << QList<Step>{{main, "https://example.test/", a, {}, "FIRST_OBSERVED"},
                       {main, "https://example.test:8443/", a, {}, "FIRST_OBSERVED"},
                       {main, "https://example.test:443/", a, {}, "REOBSERVED"},
                       {main, "http://example.test:443/", a, {}, "REOBSERVED"}};
}

// Replays the steps on one recorder and keeps its own copy of the endpoint memory beside it, so
// the "previous" fingerprints are checked at each step along with the event type.
void tst_TlsCertificateTimelineRecorder::classification()
{
    QFETCH(QList<Step>, steps);
    QHash<QString, quint64> expectedCounts;
    QHash<QString, QPair<QString, QString>> remembered; // "profile host port" -> fingerprints
    for (const Step &step : steps) {
        const TlsCertificateObservation o =
            observation(step.url, step.verified, step.received, step.profileId);
        QVERIFY(m_recorder->recordObservation(o));
        const QJsonObject record = lastRecord();
        QCOMPARE(record.value("eventType").toString(), step.eventType);
        ++expectedCounts[step.eventType];
        // Made from the recorded fields, which are already normalised, so " Split" and "split"
        // fall on the same key here too.
        const QString key = record.value("profileId").toString() + ' '
                            + record.value("host").toString() + ' '
                            + QString::number(record.value("port").toInt());
        // For an unknown key this is a pair of empty strings, which is what a FIRST_OBSERVED
        // record must show as its previous fingerprints.
        const QPair<QString, QString> previous = remembered.value(key);
        QCOMPARE(record.value("previousLeafSha256").toString(), previous.first);
        QCOMPARE(record.value("previousChainSha256").toString(), previous.second);
        const QString received = record.value("receivedChainSha256").toString();
        // Repeats the recorder's rule of received before verified; changing that rule means
        // changing it here as well.
        const QString chain =
            received.isEmpty() ? record.value("verifiedChainSha256").toString() : received;
        // Stored after the comparisons above. Stored earlier, the step would be compared with
        // itself.
        remembered.insert(key, {record.value("leafSha256").toString(), chain});
    }
    QCOMPARE(m_recorder->totalObservationCount(), quint64(steps.size()));
    // value() gives 0 for an event type that did not occur, so sequences without a change are
    // covered by the same checks.
    QCOMPARE(m_recorder->firstObservedCount(), expectedCounts.value("FIRST_OBSERVED"));
    QCOMPARE(m_recorder->reobservedCount(), expectedCounts.value("REOBSERVED"));
    QCOMPARE(m_recorder->changedCount(), expectedCounts.value("CHANGED"));
}

// Signals follow a change of the error, not each refusal, so a page that keeps repeating one bad
// observation does not flood its listeners.
void tst_TlsCertificateTimelineRecorder::sameRefusalSignalsOnce()
{
    QStringList order;
    QObject receiver; // goes before order does
    connect(m_recorder.get(), &TlsCertificateTimelineRecorder::lastErrorChanged, &receiver,
            [&order] { order << "lastErrorChanged"; });
    connect(m_recorder.get(), &TlsCertificateTimelineRecorder::statusChanged, &receiver,
            [&order] { order << "statusChanged"; });
    connect(m_recorder.get(), &TlsCertificateTimelineRecorder::writeError, &receiver,
            [&order](const QString &) { order << "writeError"; });
    const TlsCertificateObservation refused = observation(Url, m_a.leafFirst(), {}, "popup");
    QVERIFY(!m_recorder->recordObservation(refused));
    QVERIFY(!m_recorder->recordObservation(refused));
    // Two refusals with the same text give one set of signals. The order matters to listeners: by
    // the time writeError arrives, the text and the status have been announced.
    QCOMPARE(order, (QStringList{"lastErrorChanged", "statusChanged", "writeError"}));
    // A later good observation does not bring "recording" back; another refusal signals again.
    QVERIFY(m_recorder->recordObservation(observation(Url, m_a.leafFirst())));
    QCOMPARE(m_recorder->status(), QStringLiteral("error"));
    QVERIFY(!m_recorder->recordObservation(observation("ftp://h.test/", m_a.leafFirst())));
    // Three signals from the first refusal and three from this one, whose text is different. The
    // accepted observation in between added none.
    QCOMPARE(order.size(), 6);
}

void tst_TlsCertificateTimelineRecorder::sequenceStartsAfterSessionStart()
{
    QVERIFY(m_recorder->recordObservation(observation(Url, m_a.leafFirst())));
    const QJsonObject first = lastRecord();
    // The first observation is 2, not 1, and the numbering belongs to the recorder: the refusal
    // below takes no number, so the next one is 3, and a new recorder starts at 2 again.
    QCOMPARE(first.value("sequence").toInteger(), 2);
    QCOMPARE(first.value("schemaVersion").toInt(), 1);
    QCOMPARE(first.value("recordType").toString(), QStringLiteral("TLS_CERTIFICATE_OBSERVATION"));
    // A UUID in lower case without braces.
    QVERIFY(QRegularExpression("^[0-9a-f]{8}(-[0-9a-f]{4}){3}-[0-9a-f]{12}$")
                .match(first.value("runId").toString())
                .hasMatch());
    QCOMPARE(first.value("observedAtUtc").toString(), QStringLiteral("2026-05-06T07:08:09.010Z"));
    // isDouble() is true for any JSON number, so this rules out a time written as text.
    QVERIFY(first.value("monotonicMilliseconds").isDouble());
    QVERIFY(!m_recorder->recordObservation(observation(Url, {})));
    QVERIFY(m_recorder->recordObservation(observation(Url, m_a.leafFirst())));
    const QJsonObject second = lastRecord();
    QCOMPARE(second.value("sequence").toInteger(), 3);
    QCOMPARE(second.value("runId"), first.value("runId"));
    // Equality is allowed because both observations can fall into the same millisecond.
    QVERIFY(second.value("monotonicMilliseconds").toInteger()
            >= first.value("monotonicMilliseconds").toInteger());
    // Another recorder, another run.
    m_recorder = makeRecorder(10);
    QVERIFY(m_recorder->recordObservation(observation(Url, m_a.leafFirst())));
    // The first run's record was copied out by lastRecord, so it can still be compared although
    // its recorder is gone.
    QVERIFY(lastRecord().value("runId") != first.value("runId"));
    QCOMPARE(lastRecord().value("sequence").toInteger(), 2);
}

// An observation without a valid time is accepted and stamped with the current time in place of
// being refused.
void tst_TlsCertificateTimelineRecorder::invalidTimeIsNow()
{
    TlsCertificateObservation o = observation(Url, m_a.leafFirst());
    o.observedAtUtc = QDateTime();
    // One millisecond of slack on each side keeps rounding to whole milliseconds from failing the
    // comparison.
    const QDateTime before = QDateTime::currentDateTimeUtc().addMSecs(-1);
    QVERIFY(m_recorder->recordObservation(o));
    const QDateTime after = QDateTime::currentDateTimeUtc().addMSecs(1);
    const QString text = lastRecord().value("observedAtUtc").toString();
    QVERIFY(text.endsWith('Z'));
    const QDateTime recorded = QDateTime::fromString(text, Qt::ISODateWithMs);
    QVERIFY2(recorded >= before && recorded <= after, qPrintable(text));
    // A time with an offset is written in UTC.
    o.observedAtUtc = QDateTime(QDate(2026, 1, 1), QTime(2, 0), QTimeZone(7200));
    // 02:00 at an offset of 7200 seconds is 00:00 UTC on the same day.
    QVERIFY(m_recorder->recordObservation(o));
    QCOMPARE(lastRecord().value("observedAtUtc").toString(),
             QStringLiteral("2026-01-01T00:00:00.000Z"));
}

// Reads each role of one row and compares it with the observation it came from. The port, path and
// query in the URL show that the url role keeps them while host and port are split off.
void tst_TlsCertificateTimelineRecorder::rowRoles()
{
    QVERIFY(m_recorder->recordObservation(observation("https://example.test:8443/p?q", m_a.leafFirst())));
    const QModelIndex row = m_recorder->index(0);
    using R = TlsCertificateTimelineRecorder;
    const auto value = [&](int role) { return m_recorder->data(row, role); };
    QCOMPARE(value(R::SequenceRole), QVariant(qulonglong(2)));
    QCOMPARE(value(R::EventTypeRole), QVariant(QStringLiteral("FIRST_OBSERVED")));
    QCOMPARE(value(R::ProfileIdRole), QVariant(QStringLiteral("main")));
    QCOMPARE(value(R::ObservedAtUtcRole), QVariant(QStringLiteral("2026-05-06T07:08:09.010Z")));
    QCOMPARE(value(R::UrlRole), QVariant(QStringLiteral("https://example.test:8443/p?q")));
    QCOMPARE(value(R::HostRole), QVariant(QStringLiteral("example.test")));
    QCOMPARE(value(R::PortRole), QVariant(8443));
    QCOMPARE(value(R::TlsProtocolRole), QVariant(QStringLiteral("TLS 1.3")));
    QCOMPARE(value(R::LeafSubjectRole), QVariant(QStringLiteral("example.test")));
    QCOMPARE(value(R::LeafIssuerRole), QVariant(QStringLiteral("a Intermediate CA")));
    QCOMPARE(value(R::LeafSha256Role), QVariant(TlsCertificateRecord::leafSha256(m_a.leaf)));
    QCOMPARE(value(R::ValidFromUtcRole),
             QVariant(TlsCertificateRecord::utcIsoMillis(m_a.leaf.effectiveDate())));
    QCOMPARE(value(R::ValidToUtcRole),
             QVariant(TlsCertificateRecord::utcIsoMillis(m_a.leaf.expiryDate())));
    QCOMPARE(value(R::ChainLengthRole), QVariant(3));
    QCOMPARE(value(R::CertificateStatusRole), QVariant(uint(4)));
    QCOMPARE(value(R::CertificateHasErrorRole), QVariant(true));
    QCOMPARE(value(Qt::DisplayRole), QVariant(QStringLiteral("FIRST_OBSERVED example.test:8443")));
    const QJsonObject record = lastRecord();
    QCOMPARE(record.value("connection").toObject().value("certificateStatus").toInt(), 4);
    // The parsed record, written again in compact form, has to give the same bytes. That holds
    // while the stored JSON is compact and has its keys in the order QJsonObject writes them.
    QCOMPARE(QJsonDocument(record).toJson(QJsonDocument::Compact),
             value(R::EvidenceRecordJsonRole).toString().toUtf8());
    // Relies on this role having the highest number; a role added after it makes this check fail.
    // Unknown roles and rows out of range give an invalid QVariant.
    QVERIFY(!value(R::EvidenceRecordJsonRole + 1).isValid());
    QVERIFY(!value(Qt::UserRole).isValid());
    QVERIFY(!m_recorder->data(m_recorder->index(1), R::HostRole).isValid());
    QVERIFY(!m_recorder->data(QModelIndex(), R::HostRole).isValid());
    // A row has no children, as a flat list model requires.
    QCOMPARE(m_recorder->rowCount(row), 0);
}

void tst_TlsCertificateTimelineRecorder::hostsSortedAndAnnouncedOnce()
{
    QSignalSpy hostsChanged(m_recorder.get(), &TlsCertificateTimelineRecorder::hostsChanged);
    // Five observations but three hosts: the other port and the other spelling of b.test add
    // nothing, so hostsChanged comes three times. They arrive as b, c, a and are listed sorted.
    for (const char *url : {"https://b.test/", "https://C.test/", "https://a.test/",
                            "https://b.test:8443/", "https://B.test./"})
        QVERIFY(m_recorder->recordObservation(observation(url, m_a.leafFirst())));
    QCOMPARE(m_recorder->hosts(), (QStringList{"a.test", "b.test", "c.test"}));
    QCOMPARE(hostsChanged.count(), 3);
}

// Fills the view to its limit and then looks at the one observation that goes beyond it.
void tst_TlsCertificateTimelineRecorder::viewLimitSlides()
{
    m_recorder = makeRecorder(2000);
    // Watches the model during the whole test and reports row signals that do not match the row
    // count or the data.
    QAbstractItemModelTester tester(m_recorder.get());
    const TlsCertificateObservation o = observation(Url, {m_a.leaf});
    for (int i = 0; i < 2000; ++i)
        QVERIFY(m_recorder->recordObservation(o));
    QCOMPARE(m_recorder->rowCount(), 2000);
    // The spies are set up after the view is full, so they see just the signals of the observation
    // that slides it.
    QSignalSpy removed(m_recorder.get(), &QAbstractItemModel::rowsRemoved);
    QSignalSpy inserted(m_recorder.get(), &QAbstractItemModel::rowsInserted);
    QSignalSpy reset(m_recorder.get(), &QAbstractItemModel::modelReset);
    QVERIFY(m_recorder->recordObservation(o));
    QCOMPARE(m_recorder->rowCount(), 2000);
    QCOMPARE(m_recorder->totalObservationCount(), 2001u);
    QCOMPARE(removed.count(), 1);
    // The arguments of rowsRemoved are parent, first and last; 0 and 0 mean that the oldest row
    // alone went.
    QCOMPARE(removed.at(0).at(1).toInt(), 0);
    QCOMPARE(removed.at(0).at(2).toInt(), 0);
    QCOMPARE(inserted.count(), 1);
    // The row is removed before the new one is inserted, so the insertion is at 1999. The other
    // way round it would be at 2000, and the view would exceed its limit for a moment.
    QCOMPARE(inserted.at(0).at(1).toInt(), 1999);
    QCOMPARE(reset.count(), 0);
    // Sequence 2 was the first observation's and left with row 0.
    QCOMPARE(m_recorder->data(m_recorder->index(0), TlsCertificateTimelineRecorder::SequenceRole)
                 .toULongLong(),
             3u);
    // Row 0 holds sequence 3, so row 1999 holds 3 + 1999 = 2002.
    QCOMPARE(m_recorder->data(m_recorder->index(1999), TlsCertificateTimelineRecorder::SequenceRole)
                 .toULongLong(),
             2002u);
}

void tst_TlsCertificateTimelineRecorder::viewLimitZeroKeepsNoRows_data()
{
    QTest::addColumn<int>("viewLimit");
    QTest::newRow("zero") << 0;
    // A negative limit behaves like zero and does not mean "no limit".
    QTest::newRow("negative") << -5;
}

// The limit concerns the view alone: observations are still accepted, counted, announced by
// countsChanged and added to the hosts. lastRecord cannot be used here, as there is no row to
// read.
void tst_TlsCertificateTimelineRecorder::viewLimitZeroKeepsNoRows()
{
    QFETCH(int, viewLimit);
    m_recorder = makeRecorder(viewLimit);
    QSignalSpy inserted(m_recorder.get(), &QAbstractItemModel::rowsInserted);
    QSignalSpy counts(m_recorder.get(), &TlsCertificateTimelineRecorder::countsChanged);
    QVERIFY(m_recorder->recordObservation(observation(Url, m_a.leafFirst())));
    QVERIFY(m_recorder->recordObservation(observation("https://other.test/", m_a.leafFirst())));
    QCOMPARE(m_recorder->rowCount(), 0);
    QCOMPARE(inserted.count(), 0);
    QCOMPARE(counts.count(), 2);
    QCOMPARE(m_recorder->totalObservationCount(), 2u);
    QCOMPARE(m_recorder->hosts(), (QStringList{"example.test", "other.test"}));
}

void tst_TlsCertificateTimelineRecorder::clearView()
{
    QSignalSpy reset(m_recorder.get(), &QAbstractItemModel::modelReset);
    // Clearing an empty view emits no reset, which spares attached views a needless rebuild.
    m_recorder->clearView();
    QCOMPARE(reset.count(), 0);
    QVERIFY(m_recorder->recordObservation(observation(Url, m_a.leafFirst())));
    QVERIFY(m_recorder->recordObservation(observation(Url, m_b.leafFirst())));
    // Set up after the two observations, so it would count just a signal caused by clearing.
    QSignalSpy counts(m_recorder.get(), &TlsCertificateTimelineRecorder::countsChanged);
    m_recorder->clearView();
    QCOMPARE(reset.count(), 1);
    QCOMPARE(m_recorder->rowCount(), 0);
    QCOMPARE(counts.count(), 0);
    QCOMPARE(m_recorder->totalObservationCount(), 2u);
    QCOMPARE(m_recorder->hosts(), QStringList{"example.test"});
    QVERIFY(m_recorder->recordObservation(observation(Url, m_b.leafFirst())));
    QCOMPARE(m_recorder->rowCount(), 1);
    // The chain of b is still remembered from before the clearing, so this is neither
    // FIRST_OBSERVED nor CHANGED. The sequence goes on too: 2 and 3 were cleared from the view,
    // this one is 4.
    QCOMPARE(lastRecord().value("eventType").toString(), QStringLiteral("REOBSERVED"));
    QCOMPARE(lastRecord().value("sequence").toInteger(), 4);
    QCOMPARE(m_recorder->totalObservationCount(), 3u);
}

// Finalizing a second time repeats the first result and emits nothing, so more than one owner may
// call it on shutdown.
void tst_TlsCertificateTimelineRecorder::finalizeOnce()
{
    QVERIFY(m_recorder->recordObservation(observation(Url, m_a.leafFirst())));
    QSignalSpy status(m_recorder.get(), &TlsCertificateTimelineRecorder::statusChanged);
    QSignalSpy error(m_recorder.get(), &TlsCertificateTimelineRecorder::lastErrorChanged);
    const bool first = m_recorder->finalize();
    QVERIFY2(first, qPrintable(m_recorder->sqliteLastError()));
    QCOMPARE(status.count(), 1);
    QCOMPARE(error.count(), 1);
    QCOMPARE(m_recorder->status(), QStringLiteral("finalized"));
    QCOMPARE(m_recorder->sqliteStatus(), QStringLiteral("finalized"));
    QVERIFY(m_recorder->sqliteFinalized());
    QCOMPARE(m_recorder->finalize(), first);
    QCOMPARE(status.count(), 1);
    QCOMPARE(error.count(), 1);

    QVERIFY(!m_recorder->recordObservation(observation(Url, m_a.leafFirst())));
    QCOMPARE(m_recorder->lastError(),
             QStringLiteral("Cannot record TLS certificate observation after finalization"));
    QCOMPARE(m_recorder->status(), QStringLiteral("error"));
    // The two statuses part here: the late observation is an error of the recorder, while the
    // finished file keeps its own state.
    QCOMPARE(m_recorder->sqliteStatus(), QStringLiteral("finalized"));
    QCOMPARE(m_recorder->totalObservationCount(), 1u);
    // The rows stay readable and can still be cleared.
    QCOMPARE(m_recorder->rowCount(), 1);
    m_recorder->clearView();
    QCOMPARE(m_recorder->rowCount(), 0);
}

// The writer's thread seals while the recorder's thread goes on serving its events:
// observations meanwhile are refused, the report comes after those events, and the
// records stay in their order, SESSION_END last.
void tst_TlsCertificateTimelineRecorder::requestedSealingLeavesTheThreadFree()
{
    // Twice the view limit set by init, so the file has to hold records whose rows have already
    // left the view.
    constexpr int Observations = 200;
    for (int i = 0; i < Observations; ++i) {
        // Twenty hosts in turn. As 20 is even, a host meets the same parity of i each time and so
        // keeps its chain: host3 gets a at 3, 23, 43 and so on.
        const QString url = QStringLiteral("https://host%1.example.test/").arg(i % 20);
        QVERIFY(m_recorder->recordObservation(observation(url, i % 2 ? m_a.leafFirst()
                                                                     : m_b.leafFirst())));
    }
    // Spy and probe both have to exist before the request, or they could miss what happens right
    // after it.
    QSignalSpy reported(m_recorder.get(), &TlsCertificateTimelineRecorder::finalizationReported);
    const TimelineSealingProbe probe(m_recorder.get());

    m_recorder->requestFinalization();
    // Refused as soon as the request has returned, before the event loop has run and the sealing
    // has been reported.
    QVERIFY(!m_recorder->recordObservation(observation(Url, m_a.leafFirst())));
    QCOMPARE(m_recorder->lastError(),
             QStringLiteral("Cannot record TLS certificate observation after finalization"));
    // Runs the event loop, which delivers the report. wait() needs a new signal, so a report
    // already emitted inside requestFinalization would let this time out.
    QVERIFY(reported.wait(60000));
    QVERIFY(probe.turnsBeforeReport() >= 1);
    QVERIFY(!probe.sealedAtFirstTurn());
    QCOMPARE(reported.count(), 1);
    QVERIFY2(m_recorder->sqliteFinalized(), qPrintable(m_recorder->sqliteLastError()));
    QCOMPARE(m_recorder->sqliteStatus(), QStringLiteral("finalized"));
    // Calling finalize after a requested sealing gives the result of that sealing.
    QVERIFY(m_recorder->finalize());

    const QString path = m_recorder->sqliteOutputPath();
    // The 200 observations plus SESSION_START and SESSION_END make 202; the refused one left no
    // record.
    QCOMPARE(sqlite3Value(path, QStringLiteral("SELECT COUNT(*) FROM timeline_records")),
             QString::number(Observations + 2));
    QCOMPARE(TimelineSealingProbe<TlsCertificateTimelineRecorder>::rowsOutOfOrder(path),
             QStringLiteral("0"));
    QCOMPARE(sqlite3Value(path, QStringLiteral("SELECT record_type FROM timeline_records "
                                               "ORDER BY rowid DESC LIMIT 1")),
             QStringLiteral("SESSION_END"));
    // With the journal mode back at delete and no -wal file beside it, the artifact is complete as
    // a single file.
    QCOMPARE(sqlite3Value(path, QStringLiteral("PRAGMA journal_mode")), QStringLiteral("delete"));
    QVERIFY(!QFileInfo::exists(path + QStringLiteral("-wal")));
}

// The calls come from another thread, but the recorder and its model stay in this one. The results
// are carried out in variables and checked here, because a failing QVERIFY would just leave the
// lambda.
void tst_TlsCertificateTimelineRecorder::fromAnotherThread()
{
    bool accepted = false;
    bool refused = true;
    bool finalized = false;
    QVERIFY(runOnOtherThread([&] {
        accepted = m_recorder->recordObservation(observation(Url, m_a.leafFirst()));
        refused = !m_recorder->recordObservation(observation(Url, {}));
        finalized = m_recorder->finalize();
    }));
    QVERIFY(accepted);
    QVERIFY(refused);
    QVERIFY(finalized);
    QCOMPARE(m_recorder->rowCount(), 1);
    QCOMPARE(m_recorder->thread(), QThread::currentThread());
    // The refusal had set the status to "error"; a finalization that succeeds replaces it, which
    // an accepted observation does not do.
    QCOMPARE(m_recorder->status(), QStringLiteral("finalized"));
}

// Calls by name, as code without the class declaration would. The type names in Q_ARG and
// Q_RETURN_ARG have to match the declared signature, or invokeMethod returns false.
void tst_TlsCertificateTimelineRecorder::throughTheMetaObject()
{
    QVERIFY(QMetaType::fromName("TlsCertificateObservation").isValid());
    bool accepted = false;
    QVERIFY(QMetaObject::invokeMethod(m_recorder.get(), "recordObservation",
                                      Q_RETURN_ARG(bool, accepted),
                                      Q_ARG(TlsCertificateObservation,
                                            observation(Url, m_a.leafFirst()))));
    QVERIFY(accepted);
    QCOMPARE(m_recorder->rowCount(), 1);
}

// Sets up a QCoreApplication without any GUI, which is enough for the event loop the sealing test
// waits in.
QTEST_GUILESS_MAIN(tst_TlsCertificateTimelineRecorder)

#include "tst_tlscertificatetimelinerecorder.moc"
