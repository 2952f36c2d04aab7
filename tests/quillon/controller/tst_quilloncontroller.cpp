/*
 * Builds one controller over a temporary data folder and checks what it does to the windows, the
 * settings file, QML and the network capture. initTestCase writes a seed configuration, shows the
 * splash and constructs the controller, recording the time taken, the message boxes shown and the
 * documents read; several cases only inspect those records. The other cases drive the same
 * controller and Configuration, so changes carry over from case to case in the order the slots are
 * declared. The capture case comes last because it points the settings at a real capture program,
 * and it is skipped unless run as root.
 */
#include "controller/quilloncontroller.h"
#include "platform/settings/configuration.h"
#include "platform/settings/configurationfile.h"
#include "qml/elements/manageruitypes.h"

#include "messageboxanswerer.h"
#include "testfiles.h"

#include "foundation/filesystemutil.h"
#include "foundation/proxy.h"
#include "session/acquisition.h"
#include "session/sessioninfo.h"
#include "session/storage.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QMutex>
#include <QProcess>
#include <QPushButton>
#include <QQmlAbstractUrlInterceptor>
#include <QQmlExpression>
#include <QQmlApplicationEngine>
#include <QQmlContext>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <atomic>
#include <memory>

#include <unistd.h>

namespace {

// Parsed afresh from disk on each call, so a case sees what was really saved and not the values
// Configuration holds in memory. Text that is not valid JSON gives an empty object.
QJsonObject fileRoot()
{
    return QJsonDocument::fromJson(readFile(ConfigurationFile::userPath())).object();
}

// A missing label and an empty one both give an empty string, so compare the result with text that
// is not empty.
QString labelText(QObject *window, const char *name)
{
    QObject *label = window->findChild<QObject *>(QString::fromLatin1(name));
    return label ? label->property("text").toString() : QString();
}

// Whether a process runs with this argument, such as its capture file.
bool processRunsWith(const QString &argument)
{
    for (const QString &pid : QDir("/proc").entryList(QDir::Dirs)) {
        // The kernel separates arguments with NUL bytes, and contains() on the split list matches
        // a whole argument, so a longer path that merely starts with this one does not count. An
        // exited process not yet reaped has an empty command line and does not count either.
        if (readFile("/proc/" + pid + "/cmdline").split('\0').contains(argument.toUtf8()))
            return true;
    }
    return false;
}

// tshark reads the whole file without a complaint (its warning about running
// as root aside).
bool readsCleanly(const QString &file)
{
    QProcess tshark;
    tshark.start("tshark", {"-r", file});
    // waitForFinished is also false when tshark cannot be started, so a missing tshark counts as
    // an unreadable file.
    if (!tshark.waitForFinished(60000) || tshark.exitCode() != 0)
        return false;
    // Output ending in a newline leaves an empty last piece: one warning line splits into two
    // entries. That is why empty lines are accepted below.
    const QList<QByteArray> complaints = tshark.readAllStandardError().split('\n');
    return std::all_of(complaints.begin(), complaints.end(), [](const QByteArray &line) {
        return line.isEmpty() || line.startsWith("Running as user");
    });
}

// The documents the engine reads, each with whether the splash still showed
// when it was first asked for; asked from the engine's loader thread too.
class DocumentRequests : public QQmlAbstractUrlInterceptor
{
public:
    explicit DocumentRequests(QWindow *splash)
    {
        // visibleChanged reports only later changes, so the present state has to be read once
        // here.
        m_splashShown = splash->isVisible();
        // The connection has no context object and lasts as long as the splash, so the splash must
        // be destroyed before this object. cleanupTestCase sees to that by resetting the engine,
        // which owns the splash.
        QObject::connect(splash, &QWindow::visibleChanged,
                         [this](bool visible) { m_splashShown = visible; });
    }
    QUrl intercept(const QUrl &url, DataType type) override
    {
        const QMutexLocker locker(&m_mutex);
        // Only the first request counts: a document asked for again after the splash has gone
        // keeps its earlier true.
        if (type == QmlFile && !m_firstAsked.contains(url))
            m_firstAsked.insert(url, m_splashShown);
        return url;
    }
    // Whether the document was asked for while the splash showed; false also
    // when it was never asked for.
    bool askedDuringSplash(const QUrl &url) const
    {
        const QMutexLocker locker(&m_mutex);
        return m_firstAsked.value(url, false);
    }
    bool asked(const QUrl &url) const
    {
        const QMutexLocker locker(&m_mutex);
        return m_firstAsked.contains(url);
    }

private:
    // Written by the splash's signal without the mutex and read in intercept(), possibly on the
    // loader thread, hence atomic.
    std::atomic<bool> m_splashShown{false};
    mutable QMutex m_mutex;
    QHash<QUrl, bool> m_firstAsked;
};

} // namespace

// One controller for all cases: it holds the splash for eight seconds.
class TestQuillonController : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void splashHeldThenMainWindow();
    void mainWindowReadWhileSplashHeld();
    void captureProgramAskedOnce();
    void settingsAndProxyPublished();
    void saveProxyKeepsOtherKeys();
    void browserRunTakesOverAsk4Comment();
    void deviceManagerPublished();
    void oneNetworkCaptureKept();

private:
    // A web acquisition of its own folder, for the session's case.
    struct WebAcquisition
    {
        // startNetworkDump gets plain pointers to these two, so a case keeps the whole struct
        // alive while its capture runs.
        std::unique_ptr<Storage> storage;
        std::unique_ptr<Acquisition> acquisition;
        QString captureFile;
    };
    WebAcquisition webAcquisition(const QString &id, bool doNetworkTraffic);

    QTemporaryDir m_dir;
    std::unique_ptr<QQmlApplicationEngine> m_engine;
    std::unique_ptr<Configuration> m_configuration;
    QSharedPointer<SessionInfo> m_session;
    std::unique_ptr<QuillonController> m_controller;
    QList<MessageBoxAnswerer::Shown> m_boxes;
    qint64 m_constructionMs = 0;
    bool m_splashVisibleBefore = false;
    std::unique_ptr<DocumentRequests> m_requests;
};

void TestQuillonController::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // Both folders are redirected before Configuration is constructed, so that it starts from the
    // seed written below: later cases find the seed's data folder and proxy address in it.
    FileSystemUtil::AppDataDir = m_dir.filePath("app");
    FileSystemUtil::InstallDataDir = m_dir.filePath("seed");
    const QJsonObject seed{
        {"configuration",
         QJsonObject{{"general", QJsonObject{{"datafolder", m_dir.filePath("cases")},
                                             {"browserOnly", "kept"}}},
                     {"network.tshark", QJsonObject{{"win32", m_dir.filePath("no-dumpcap")}}},
                     {"proxy", QJsonObject{{"ip", "127.0.0.9"}, {"port", "1080"}}}}}};
    QVERIFY(putFile(QDir(FileSystemUtil::InstallDataDir).filePath("config.json"),
                    QJsonDocument(seed).toJson()));
    m_configuration = std::make_unique<Configuration>();
    m_session.reset(new SessionInfo(SessionInfo::versionText("6.4.6110.4"), "2026.11.21"));

    // QML types have to be registered before a document that uses them is loaded.
    registerManagerUiTypes();
    m_engine = std::make_unique<QQmlApplicationEngine>();
    m_engine->rootContext()->setContextProperty("splash", QString());
    m_engine->load(QUrl("qrc:/SpinnerWindow.qml"));
    QCOMPARE(m_engine->rootObjects().size(), 1);
    auto *splash = qobject_cast<QQuickWindow *>(m_engine->rootObjects().first());
    QVERIFY(splash);
    splash->show();
    m_splashVisibleBefore = splash->isVisible();
    m_requests = std::make_unique<DocumentRequests>(splash);
    // Added after the splash document has loaded and before the controller exists, so the records
    // cover what is read from the controller's construction on. The engine does not own the
    // interceptor.
    m_engine->addUrlInterceptor(m_requests.get());

    // Finds the button by its exact text, so a change to that wording leaves the box without this
    // click.
    const MessageBoxAnswerer::Answer dontShowAgain = [](QMessageBox *box) {
        for (QAbstractButton *button : box->buttons())
            if (button->text() == "Dont Show this again")
                QTest::mouseClick(button, Qt::LeftButton);
    };
    MessageBoxAnswerer answerer({dontShowAgain});
    QElapsedTimer construction;
    construction.start();
    // The splash hold and the Wireshark question both happen inside this constructor, so the
    // answerer and the timer must be ready before it.
    m_controller = std::make_unique<QuillonController>(nullptr, m_engine.get(), m_session,
                                                       m_configuration.get(), QString());
    m_constructionMs = construction.elapsed();
    m_boxes = answerer.shown();
}

void TestQuillonController::cleanupTestCase()
{
    // The controller holds a plain pointer to the engine and goes first. The engine then goes
    // while its interceptor still exists; left to the destructor, m_requests would be destroyed
    // before it, being declared last.
    m_controller.reset();
    m_engine.reset();
}

void TestQuillonController::splashHeldThenMainWindow()
{
    QVERIFY(m_splashVisibleBefore);
    QVERIFY(m_constructionMs >= QuillonController::SplashMinimumMs);
    const QList<QObject *> roots = m_engine->rootObjects();
    // Roots are listed in loading order: the splash at 0, now hidden, and the main window at 1.
    QCOMPARE(roots.size(), 2);
    QVERIFY(!qobject_cast<QQuickWindow *>(roots.at(0))->isVisible());
    auto *welcome = qobject_cast<QQuickWindow *>(roots.at(1));
    QVERIFY(welcome);
    QVERIFY(welcome->isVisible());
    QCOMPARE(welcome->title(), QString("SABLONET - Ver. D6.4.6110.4"));
    QCOMPARE(labelText(welcome, "windowTitle"), welcome->title());
    QCOMPARE(welcome->size(), QSize(1250, 700));
    QCOMPARE(m_configuration->dataFolder(), m_dir.filePath("cases"));
}

// The main window's documents are read while the splash is held, not after
// it: on a loaded machine reading them takes seconds that the hold has anyway.
void TestQuillonController::mainWindowReadWhileSplashHeld()
{
    const QUrl welcome("qrc:/Welcome.qml");
    // askedDuringSplash() is also false for a document never read, so this check tells the two
    // failures apart.
    QVERIFY(m_requests->asked(welcome));
    QVERIFY(m_requests->askedDuringSplash(welcome));
}

void TestQuillonController::captureProgramAskedOnce()
{
    QCOMPARE(m_boxes.size(), 1);
    QVERIFY(m_boxes.first().text.startsWith("Wireshark is not found"));
    QVERIFY(!m_controller->wiresharkExist());
    // The marker file shows that the click on the button was acted on, not just that the box
    // closed.
    QVERIFY(QFile::exists(m_configuration->configFolder + "/wireshark_dontshow"));
}

void TestQuillonController::settingsAndProxyPublished()
{
    QQmlContext *context = m_engine->rootContext();
    QCOMPARE(context->contextProperty("configuration").value<QObject *>(), m_configuration.get());
    auto *proxy = qobject_cast<Proxy *>(context->contextProperty("proxy").value<QObject *>());
    QVERIFY(proxy);
    // QML and C++ must share one Proxy object, not two with equal values.
    QCOMPARE(proxy, m_configuration->proxy());
    QCOMPARE(proxy->ip(), QString("127.0.0.9"));
}

void TestQuillonController::saveProxyKeepsOtherKeys()
{
    m_configuration->proxy()->setIp("127.0.0.10");
    m_controller->saveProxy();
    const QJsonObject configuration = fileRoot()["configuration"].toObject();
    QCOMPARE(configuration["proxy"].toObject()["ip"], QJsonValue("127.0.0.10"));
    QCOMPARE(configuration["general"].toObject()["browserOnly"], QJsonValue("kept"));
}

void TestQuillonController::browserRunTakesOverAsk4Comment()
{
    // Starts out true, so the false at the end can only come from the file edited below.
    QVERIFY(m_configuration->ask4Comment());
    QJsonObject root = fileRoot();
    QJsonObject configuration = root["configuration"].toObject();
    QJsonObject general = configuration["general"].toObject();
    general["ask4comment"] = false;
    // QJsonObject values are copies, so each changed level has to be put back into the one above
    // it before writing.
    configuration["general"] = general;
    root["configuration"] = configuration;
    QVERIFY(writeFile(ConfigurationFile::userPath(), QJsonDocument(root).toJson()));
    // Called directly, with no browser started: the end of a run alone must make the controller
    // take over the file's value.
    m_controller->BrowserFinished(0, QProcess::NormalExit);
    QVERIFY(!m_configuration->ask4Comment());
}

void TestQuillonController::deviceManagerPublished()
{
    DeviceManager *manager = m_controller->deviceManager();
    QVERIFY(manager);
    QCOMPARE(manager->parent(), m_controller.get());
    QQmlExpression count(m_engine->rootContext(), nullptr, "controller.deviceManager.devices.length");
    QCOMPARE(count.evaluate().toInt(), 0);
    // An undefined result would also convert to 0, so the count means something only if the
    // expression raised no error.
    QVERIFY(!count.hasError());
    QQmlExpression same(m_engine->rootContext(), nullptr, "controller.deviceManager");
    QCOMPARE(same.evaluate().value<QObject *>(), manager);
}

TestQuillonController::WebAcquisition TestQuillonController::webAcquisition(const QString &id,
                                                                            bool doNetworkTraffic)
{
    // The session is shared by all the acquisitions, so its ids are set before the Storage is made
    // and asked for paths. The capture file's path is kept as a string for the checks that follow.
    m_session->setCaseId("C-20261230-180000000UTC");
    m_session->setAcquisitionId(id);
    WebAcquisition web;
    web.storage = std::make_unique<Storage>(m_session.data(), m_dir.filePath("cases"), false);
    QDir().mkpath(web.storage->AcquisitionDirecotry());
    web.acquisition = std::make_unique<Acquisition>();
    web.acquisition->setDoNetworkTraffic(doNetworkTraffic);
    web.captureFile = web.storage->ArtifactsNetworkTSharkPCAPNGFile();
    return web;
}

// Each new capture stops the one kept before; the browser's end stops the last.
void TestQuillonController::oneNetworkCaptureKept()
{
    if (::geteuid() != 0)
        QSKIP("capturing needs root (or the wireshark group with dumpcap's capabilities)");
    QVERIFY2(QFileInfo("/usr/bin/dumpcap").isExecutable(), "dumpcap is not installed");
    m_configuration->tsharkEnabled = true;
    m_configuration->tsharkPath = "/usr/bin/dumpcap";

    const WebAcquisition first = webAcquisition("A-20261230-180100000UTC", true);
    m_controller->startNetworkDump(first.storage.get(), first.acquisition.get());
    // Checked without waiting: the capture must be running by the time startNetworkDump returns,
    // and below, the earlier one must be gone by then.
    QVERIFY(processRunsWith(first.captureFile));
    QVERIFY(!first.acquisition->networkDumpCommand().isEmpty());

    const WebAcquisition second = webAcquisition("A-20261230-180200000UTC", true);
    m_controller->startNetworkDump(second.storage.get(), second.acquisition.get());
    QVERIFY(!processRunsWith(first.captureFile));
    // Read only once its process is gone, since a file still being written can end in the middle
    // of a record.
    QVERIFY(readsCleanly(first.captureFile));
    QVERIFY(processRunsWith(second.captureFile));

    // Without network traffic nothing starts, and the capture kept goes on.
    const WebAcquisition without = webAcquisition("A-20261230-180300000UTC", false);
    m_controller->startNetworkDump(without.storage.get(), without.acquisition.get());
    // Not even the capture folder may be created when the acquisition asks for no network traffic.
    QVERIFY(!QFileInfo::exists(without.storage->ArtifactsNetworkTSharkDirecotry()));
    QVERIFY(without.acquisition->networkDumpCommand().isEmpty());
    QVERIFY(processRunsWith(second.captureFile));

    m_controller->BrowserFinished(0, QProcess::NormalExit);
    QVERIFY(!processRunsWith(second.captureFile));
    QVERIFY(readsCleanly(second.captureFile));
    // Ending the capture with the browser is a normal stop and must not leave an errors file.
    QVERIFY(!QFile::exists(second.storage->AcquisitionErrorsFile()));
}

int main(int argc, char *argv[])
{
    // The application is declared before the test object and so outlives the windows and the
    // engine the test holds.
    QApplication app(argc, argv);
    TestQuillonController test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_quilloncontroller.moc"
