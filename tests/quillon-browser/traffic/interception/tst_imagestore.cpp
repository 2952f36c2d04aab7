/*
 * Checks which captured bodies the image store keeps and gives back. respond() plays one response:
 * it notes the URL and MIME type in the image store, then sends the bytes through a real sink into
 * the database's body store. The sink reaches the image store through the shared capture state,
 * which init() renews for each test, and read() then fetches the bodies from the database. The
 * database and the capture numbering last for the whole run, so capture ids must not repeat.
 */
#include "traffic/interception/acquisitionbodycapturesink.h"
#include "traffic/interception/capturestate.h"
#include "traffic/interception/imagestore.h"

#include "database/acquisitiondatabase.h"

#include "bodycapturedriver.h"
#include "bodystoredatabase.h"
#include "logcapture.h"
#include "testbodies.h"

#include <QTest>

namespace {

using Store = RequestResponseBodyStore;
using Driver = BodyCaptureDriver;

// Used both to note a request and to state what is expected, so a request id alone identifies an
// image.
QUrl urlOf(qint64 requestId)
{
    return QUrl(QStringLiteral("https://cdn.site.test/%1.png").arg(requestId));
}

} // namespace

// The image bodies kept while "dumpImages" is on, filled by the body capture
// over a real captured-traffic store and read back from it.
class tst_ImageStore : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();

    void keepsCompleteImagesInRequestOrder();
    void boundLeavesOutTheRestAndLogs();
    void bodyThatCannotBeReadBackIsLeftOut();

private:
    // A response with its request URL and MIME type noted, its body captured
    // through a real sink and ended as given; its capture id.
    quint64 respond(qint64 requestId, const QString &mimeType, const QByteArray &bytes,
                 bool finished = true);

    BodyStoreDatabase m_store;
    QSharedPointer<AcquisitionDatabase> m_database;
    Driver::State m_state;
    std::shared_ptr<ImageStore> m_images;
    // Not reset in init(): the tests write into one store, where a repeated id would name an
    // earlier test's body.
    quint64 m_nextCapture = 1;
};

void tst_ImageStore::initTestCase()
{
    QString error;
    QVERIFY2(m_store.open(&error), qPrintable(error));
    m_database = m_store.database();
}

void tst_ImageStore::cleanupTestCase()
{
    // The state was made over the database, so it is let go first, then this handle, and only then
    // is the store closed.
    m_state.reset();
    m_database.reset();
    m_store.close();
}

void tst_ImageStore::init()
{
    m_state = Driver::stateOver(m_database);
    m_images = std::make_shared<ImageStore>();
    // Ties the new image store to the new state; sinks made from that state find it there. Request
    // ids can start again at 1 in each test because nothing noted earlier remains.
    m_state->images = m_images;
}

quint64 tst_ImageStore::respond(qint64 requestId, const QString &mimeType, const QByteArray &bytes,
                             bool finished)
{
    // URL and type are noted before the body ends, so that they are known when the capture has to
    // be judged.
    m_images->noteRequest(requestId, urlOf(requestId));
    m_images->noteResponse(requestId, mimeType);
    const quint64 captureId = m_nextCapture++;
    const BodyCaptureInfo info = Driver::info(captureId, requestId, true, urlOf(requestId));
    AcquisitionBodyCaptureSink sink(m_state, captureId, requestId);
    Driver::deliver(sink, info, bytes);
    // The end reason stays Complete even when finished is false, so the flag alone marks a body as
    // cut short.
    sink.captureFinished(info, BodyCaptureEndReason::Complete, 0, quint64(bytes.size()), finished,
                         QString());
    return captureId;
}

// Six responses go in and two come out. The others are left out for one reason each: not an image
// type, not finished, empty, and without a MIME type.
void tst_ImageStore::keepsCompleteImagesInRequestOrder()
{
    const QByteArray png = TestBodies::png(1);
    // Longer than one stored chunk, so reading it back also proves that the chunks are joined in
    // order.
    const QByteArray jpeg = TestBodies::pattern(150000);
    // Request 30 is delivered before request 10, yet 10 must come first in the result: the order
    // is that of the request ids, not of arrival.
    respond(30, QStringLiteral("image/png"), png);
    respond(10, QStringLiteral("IMAGE/JPEG"), jpeg);
    respond(20, QStringLiteral("text/html"), "<p>not an image</p>");
    respond(40, QStringLiteral("image/gif"), TestBodies::pattern(500), false);
    respond(50, QStringLiteral("image/webp"), QByteArray());
    respond(60, QString(), TestBodies::pattern(10));

    const QList<ImageResource> images = m_images->read(m_database);
    QCOMPARE(images.size(), 2);
    QCOMPARE(images.at(0).url, urlOf(10));
    // The type is matched without regard to case but given back as it was sent.
    QCOMPARE(images.at(0).mimeType, QStringLiteral("IMAGE/JPEG"));
    QVERIFY(images.at(0).body == jpeg);
    QCOMPARE(images.at(1).url, urlOf(30));
    QCOMPARE(images.at(1).mimeType, QStringLiteral("image/png"));
    QVERIFY(images.at(1).body == png);
    // Without a database there is nothing to read from, and the answer is an empty list.
    QVERIFY(m_images->read({}).isEmpty());
}

void tst_ImageStore::boundLeavesOutTheRestAndLogs()
{
    // Two bodies only stand for many: the bound is compared with what they claim.
    const QByteArray first = TestBodies::pattern(1000);
    respond(1, QStringLiteral("image/png"), first);
    // Admitted by hand with a claimed size of the whole bound and no body behind it. With the 1000
    // bytes already kept, the sum passes the bound.
    m_images->noteResponse(2, QStringLiteral("image/png"));
    m_images->admit(2, {QStringLiteral("999"), Store::Direction::Response, 0, 0},
                    ImageStore::MaxTotalBytes);
    // Ten bytes would still fit beside the first 1000, but they are left out too: after one image
    // is refused, later ones are as well. The log therefore counts 2 images and MaxTotalBytes + 10
    // bytes.
    respond(3, QStringLiteral("image/png"), TestBodies::pattern(10));

    LogCapture log;
    const QList<ImageResource> images = m_images->read(m_database);
    QCOMPARE(images.size(), 1);
    QVERIFY(images.first().body == first);
    QCOMPARE(log.messagesContaining("Image dump:"),
             QStringList{QStringLiteral("Image dump: 2 image(s), %1 bytes, left out beyond the "
                                        "memory bound of %2 bytes")
                             .arg(ImageStore::MaxTotalBytes + 10)
                             .arg(ImageStore::MaxTotalBytes)});
}

void tst_ImageStore::bodyThatCannotBeReadBackIsLeftOut()
{
    // The body is captured correctly and one byte is changed afterwards in the store, so the
    // failure arises on reading. It must cost that image alone, with one line in the log, and not
    // the next one.
    const quint64 altered = respond(1, QStringLiteral("image/png"), TestBodies::pattern(2000));
    respond(2, QStringLiteral("image/png"), TestBodies::pattern(3000));
    QVERIFY(m_store.flipFirstByte(QString::number(altered), Store::Direction::Response));

    LogCapture log;
    const QList<ImageResource> images = m_images->read(m_database);
    QCOMPARE(images.size(), 1);
    QCOMPARE(images.first().url, urlOf(2));
    QCOMPARE(log.messagesContaining("could not be read back").size(), 1);
}

QTEST_GUILESS_MAIN(tst_ImageStore)
#include "tst_imagestore.moc"
