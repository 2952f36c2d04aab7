#include "controller/quilloncontroller.h"
#include "platform/settings/configuration.h"
#include "platform/settings/configurationfile.h"

#include "auditrecords.h"
#include "batchprobe.h"
#include "casedatafolder.h"
#include "casemanagerharness.h"
#include "logcapture.h"
#include "sqlite3program.h"
#include "testfiles.h"
#include "xvfbtestmain.h"

#include "database/case.h"
#include "foundation/proxy.h"
#include "session/acquisition.h"
#include "session/storage.h"

#include <QApplication>
#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

const QString CaseId = QStringLiteral("C-20240101-100000000UTC");

// The main window as far as a batch drives it: the functions it calls.
const QByteArray RecordingWindow = R"(
import QtQuick
Window {
    width: 640; height: 400
    visible: true
    property var calls: []
    function record(entry) { calls = calls.concat([entry]) }
    function closeSpinner() { record("closeSpinner") }
    function showBatchGui(prompt) { record("showBatchGui: " + prompt) }
    Component.onCompleted: controller.setWindow(this)
}
)";

} // namespace

// The batch commands on the real controller (one, its splash costs eight
// seconds) over a data folder holding one case, under a main window that
// records what it is asked to show; two saved proxies. A launch starts the
// stand-in browser of a program folder of the test's own, which cancels its
// start-up as the investigator does.
class TestControllerBatch : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();

    void everyAddressThroughEveryProxy();
    void promptAfterSecondOfFive();
    void continuedBatchGoesOn();
    void clearBatchEmptiesTheQueue();
    void continueBatchNextWithoutLaunch();
    void continueBatchNextCopiesTheLastLaunch();
    void launchRecordsTheProxyItGoesThrough();

private:
    // The batch through to its end, each address launched and ended in turn:
    // the address handed over, the configured proxy's address and the case's
    // list after each end.
    QStringList runBatch();
    QStringList calls() const;
    QString storedBatch() const;

    QTemporaryDir m_documents;
    QTemporaryDir m_program;
    QString m_previousFolder;
    std::unique_ptr<CaseManagerHarness> m_harness;
    QuillonController *m_controller = nullptr;
};

void TestControllerBatch::initTestCase()
{
    QVERIFY(m_documents.isValid());
    QVERIFY(m_program.isValid());
    QVERIFY(QFile::link(QStringLiteral(STANDIN_BROWSER), m_program.filePath("sablonet-browser")));
    m_previousFolder = QDir::currentPath();
    QVERIFY(QDir::setCurrent(m_program.path()));
    qputenv("STANDIN_BROWSER_READY", "none");
    qputenv("STANDIN_BROWSER_EXIT", "78");
    const QString window = m_documents.filePath("RecordingWindow.qml");
    QVERIFY(writeFile(window, RecordingWindow));
    CaseManagerHarness::Options options;
    options.documents.insert(QUrl("qrc:/Welcome.qml"), QUrl::fromLocalFile(window));
    m_harness = std::make_unique<CaseManagerHarness>(options);
    QVERIFY(m_harness->prepare());
    QVERIFY(m_harness->folder()->addCase({CaseId, "EXT-1", "Open", "batch case", {}}));
    QVERIFY(m_harness->start());
    m_controller = m_harness->controller();
    // As the case table does on a click.
    m_controller->caseChanged(0);
    QVERIFY(m_controller->selectedCase());
    m_controller->addProxy("first", "192.0.2.1", "3128", "ann", "one", "HTTP", "NL", "");
    m_controller->addProxy("second", "192.0.2.2", "1080", "bob", "two", "SOCKS5", "DE", "");
    QCOMPARE(m_controller->proxies().size(), 2);
}

void TestControllerBatch::cleanupTestCase()
{
    m_harness.reset();
    QDir::setCurrent(m_previousFolder);
}

void TestControllerBatch::init()
{
    m_controller->clearBatch();
    m_controller->setUseAllProxies(false);
    m_harness->mainWindow()->setProperty("calls", QVariantList());
}

QStringList TestControllerBatch::calls() const
{
    return m_harness->mainWindow()->property("calls").toStringList();
}

QString TestControllerBatch::storedBatch() const
{
    const QString database =
        QDir(m_harness->folder()->caseFolder(CaseId)).filePath(CaseId + Storage::dbSuffix);
    // One line of output: the list's line feeds as blanks.
    return sqlite3Value(database, QStringLiteral("SELECT replace(BatchURLs, char(10), ' ') "
                                                 "FROM Cases WHERE Case_ID = '%1';")
                                      .arg(CaseId));
}

QStringList TestControllerBatch::runBatch()
{
    QStringList steps;
    for (int guard = 0; guard < 20; ++guard) {
        const QString address = BatchProbe::launch(*m_controller);
        if (address.isEmpty())
            break;
        BatchProbe::ended(*m_controller);
        steps << address + " via " + m_harness->configuration()->proxy()->ip() + " | "
                     + m_controller->selectedCase()->batchUrls().replace('\n', ' ');
    }
    return steps;
}

// Each address once through each saved proxy in turn, and only then marked
// done in the case, its database and the prompt.
void TestControllerBatch::everyAddressThroughEveryProxy()
{
    const QString answer = m_controller->setBatch("a.example\nb.example");
    QCOMPARE(answer, QString("http://a.example\nhttp://b.example"));
    // As the new-case form stores it.
    m_controller->selectedCase()->setBatchUrls(answer);
    m_controller->setUseAllProxies(true);
    QCOMPARE(runBatch(),
             (QStringList{
                 "http://a.example via 192.0.2.1 | http://a.example http://b.example",
                 "http://a.example via 192.0.2.2 | +http://a.example http://b.example",
                 "http://b.example via 192.0.2.1 | +http://a.example http://b.example",
                 "http://b.example via 192.0.2.2 | +http://a.example +http://b.example",
             }));
    QCOMPARE(storedBatch(), QString("+http://a.example +http://b.example"));
    QCOMPARE(calls(), (QStringList{
                          "closeSpinner",
                          "showBatchGui: PROCESSED 0 of 2 next url: http://a.example",
                          "closeSpinner",
                          "showBatchGui: PROCESSED 1 of 2 next url: http://b.example",
                          "closeSpinner",
                          "showBatchGui: PROCESSED 1 of 2 next url: http://b.example",
                          "closeSpinner",
                      }));
    // The last proxy stays configured, enabled and saved, password and all.
    Proxy *configured = m_harness->configuration()->proxy();
    QVERIFY(configured->enabled());
    QCOMPARE(configured->userName(), QString("bob"));
    QCOMPARE(configured->password()->plainPassword(), QString("two"));
    const auto *second =
        qobject_cast<const Proxy *>(m_controller->proxies().at(1).value<QObject *>());
    QVERIFY(second);
    QCOMPARE(configured->type(), second->type());
    const QJsonObject saved = QJsonDocument::fromJson(readFile(ConfigurationFile::userPath()))
                                  .object()
                                  .value("configuration")
                                  .toObject()
                                  .value("proxy")
                                  .toObject();
    QCOMPARE(saved.value("ip").toString(), QString("192.0.2.2"));
    QCOMPARE(saved.value("port").toString(), QString("1080"));
}

void TestControllerBatch::promptAfterSecondOfFive()
{
    m_controller->setBatch("a.example\nb.example\nc.example\nd.example\ne.example");
    for (int ended = 0; ended < 2; ++ended) {
        QVERIFY(!BatchProbe::launch(*m_controller).isEmpty());
        BatchProbe::ended(*m_controller);
    }
    QCOMPARE(calls().constLast(),
             QString("showBatchGui: PROCESSED 2 of 5 next url: http://c.example"));
    QCOMPARE(storedBatch(), QString("+http://a.example +http://b.example http://c.example "
                                    "http://d.example http://e.example"));
}

// What the case kept of an interrupted batch goes on at its first address
// not done, and marks that one next.
void TestControllerBatch::continuedBatchGoesOn()
{
    QCOMPARE(m_controller->setBatch("+http://a.example\n+http://b.example\nhttp://c.example"),
             QString("http://c.example"));
    QCOMPARE(BatchProbe::launch(*m_controller), QString("http://c.example"));
    BatchProbe::ended(*m_controller);
    QCOMPARE(storedBatch(), QString("+http://a.example +http://b.example +http://c.example"));
    QCOMPARE(calls(), QStringList{"closeSpinner"});
}

void TestControllerBatch::clearBatchEmptiesTheQueue()
{
    LogCapture log;
    m_controller->setBatch("a.example");
    m_controller->clearBatch();
    QVERIFY(BatchProbe::launch(*m_controller).isEmpty());
    QCOMPARE(auditRecords(log.messages(), "manager_command", "clearBatch").size(), 1);
}

// Nothing was launched whose settings the next address could take: the
// spinner closes and nothing starts.
void TestControllerBatch::continueBatchNextWithoutLaunch()
{
    LogCapture log;
    m_controller->continueBatchNext();
    QCOMPARE(auditRecords(log.messages(), "manager_command", "continueBatchNext").size(), 1);
    QCOMPARE(auditRecords(log.messages(), "manager_command", "startBrowser").size(), 0);
    QCOMPARE(log.messagesContaining("no acquisition was launched to copy").size(), 1);
    QCOMPARE(calls(), QStringList{"closeSpinner"});
}

// The next address goes with a copy of the acquisition launched last.
void TestControllerBatch::continueBatchNextCopiesTheLastLaunch()
{
    LogCapture log;
    Acquisition last(m_controller->selectedCase());
    last.setName("batch run");
    last.setDoWhois(true);
    last.setDoNetworkTraffic(true);
    BatchProbe::launched(*m_controller, &last);
    // The launch makes the acquisition a child of the selected case.
    const auto children = [this] {
        return m_controller->selectedCase()->findChildren<Acquisition *>(
            QString(), Qt::FindDirectChildrenOnly);
    };
    const QList<Acquisition *> before = children();

    m_controller->continueBatchNext();
    QList<Acquisition *> made = children();
    for (Acquisition *old : before)
        made.removeAll(old);
    QCOMPARE(made.size(), 1);
    QCOMPARE(made.constFirst()->name(), QString("batch run"));
    QVERIFY(made.constFirst()->doWhois());
    QVERIFY(made.constFirst()->doNetworkTraffic());
    QCOMPARE(auditRecords(log.messages(), "manager_command", "continueBatchNext").size(), 1);
    QCOMPARE(auditRecords(log.messages(), "manager_command", "startBrowser").size(), 1);
    // The stand-in cancels its start-up: the copy goes with it.
    const QPointer<Acquisition> copy = made.constFirst();
    QTRY_VERIFY_WITH_TIMEOUT(copy.isNull(), 20000);
    QCOMPARE(auditRecords(log.messages(), "manager_command", "cancelAcquisitionStartup").size(),
             1);
}

// A launch with every saved proxy switches to the next one before the
// acquisition records its route: the route is the proxy the browser takes,
// not the one configured before.
void TestControllerBatch::launchRecordsTheProxyItGoesThrough()
{
    m_controller->setBatch("a.example");
    m_controller->setUseAllProxies(true);
    Proxy *configured = m_harness->configuration()->proxy();
    configured->setEnabled(false);
    configured->setIp("198.51.100.20");
    auto *acquisition = new Acquisition(m_controller);
    const QPointer<Acquisition> launched = acquisition;

    m_controller->startBrowser(QVariant::fromValue<QObject *>(acquisition), false);
    QCOMPARE(acquisition->metaValues.value("ProxyRoute"), QString("192.0.2.1"));
    QCOMPARE(configured->ip(), QString("192.0.2.1"));
    QVERIFY(configured->enabled());
    // The stand-in cancels its start-up, which clears the batch.
    QTRY_VERIFY_WITH_TIMEOUT(launched.isNull(), 20000);
    QVERIFY(BatchProbe::launch(*m_controller).isEmpty());
}

int main(int argc, char *argv[])
{
    return runOnOwnXvfb<TestControllerBatch, QApplication>(argc, argv, QSize(1280, 1024));
}

#include "tst_controllerbatch.moc"
