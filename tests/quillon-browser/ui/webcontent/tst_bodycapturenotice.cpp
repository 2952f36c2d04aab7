#include "capturesession.h"
#include "desktopdriver.h"
#include "enginexvfbtestmain.h"
#include "quillonfixture.h"
#include "sqlite3program.h"
#include "webcontentsession.h"

#include "database/capturedtraffic/firebirdstorefile.h"
#include "database/tablechainofcustody.h"
#include "qmlmodels/sortfilterproxymodel.h"
#include "video/video.h"

#include <QFile>
#include <QFileInfo>
#include <QQuickItem>
#include <QTest>

#include <memory>

// A web acquisition whose captured-traffic store cannot be opened: the investigator
// is told at once why no body is captured, the chain of custody says the same, and
// the acquisition goes on.
class TestBodyCaptureNotice : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void noticeShowsAtOnceAndTheRecordSaysWhy();

private:
    QString storePath() const;

    std::unique_ptr<WebContentSession> m_content;
    std::unique_ptr<DesktopDriver> m_driver;
};

namespace {

const QString NoticeStart = QStringLiteral("Request and response bodies are not captured: ");

// A file where the store goes that is not a database: the store cannot be opened.
bool spoilTheStore(QuillonFixture &fixture)
{
    QFile store(FirebirdStoreFile::targetFor(fixture.databasePath()));
    return store.open(QIODevice::WriteOnly) && store.write(QByteArray(4096, 'x')) == 4096;
}

QPoint centreOf(QQuickItem *item)
{
    return item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
}

} // namespace

QString TestBodyCaptureNotice::storePath() const
{
    return QFileInfo(FirebirdStoreFile::targetFor(m_content->capture().fixture().databasePath()))
        .absoluteFilePath();
}

void TestBodyCaptureNotice::initTestCase()
{
    m_content = std::make_unique<WebContentSession>(QStringLiteral(TEST_ARTIFACTS), spoilTheStore);
    QVERIFY(m_content->isValid());
    m_driver = std::make_unique<DesktopDriver>(qgetenv("DISPLAY"));
}

void TestBodyCaptureNotice::cleanupTestCase()
{
    m_content.reset();
}

void TestBodyCaptureNotice::noticeShowsAtOnceAndTheRecordSaysWhy()
{
    QObject *notice = m_content->part("bodyCaptureNotice");
    QVERIFY(notice);
    const QString text = notice->property("message").toString();
    const QString reason = QStringLiteral("the store %1 could not be opened: ").arg(storePath());
    QVERIFY2(text.startsWith(NoticeStart + reason), qPrintable(text));
    QVERIFY2(text.size() > (NoticeStart + reason).size(), qPrintable(text));
    QCOMPARE(m_content->openMessage(text), notice);
    m_content->grabScreen(QStringLiteral("body-capture-notice"));

    const QStringList recorded = runSqlite3(
        m_content->capture().fixture().databasePath(),
        QStringLiteral("SELECT Event_Type || '|' || Event_Description FROM ChainOfCustody "
                       "WHERE URL = '%1'")
            .arg(TableChainOfCustody::bodiesNotCapturedUrl()));
    QCOMPARE(recorded, QStringList{QStringLiteral("Exception|") + text});
    // The file that is not a database is kept as it was.
    QCOMPARE(QFileInfo(storePath()).size(), 4096);

    // Closed by the investigator, and the acquisition goes on.
    auto *ok = notice->findChild<QQuickItem *>(QStringLiteral("messageOkButton"));
    QVERIFY(ok);
    QVERIFY2(m_driver->click(centreOf(ok)), qPrintable(m_driver->error()));
    QTRY_VERIFY(!notice->property("opened").toBool());
    m_content->capture().pages().setResponse(
        "/after", 200, "<html><head><title>AFTER</title></head><body>after</body></html>",
        {{"Content-Type", "text/html"}});
    QVERIFY(m_content->loadInMainView(m_content->capture().pages().url("/after")));
}

int main(int argc, char **argv)
{
    // As the program's start-up registers them.
    const auto types = [] {
        Video::registerQmlType();
        SortFilterProxyModel::registerQmlTypes();
    };
    return runEngineTestOnOwnXvfb<TestBodyCaptureNotice>(argc, argv, types, QSize(1920, 1080));
}

#include "tst_bodycapturenotice.moc"
