#include "controller/quilloncontroller.h"
#include "settings/configuration.h"
#include "settings/configurationfile.h"

#include "messageboxanswerer.h"
#include "testfiles.h"

#include "foundation/filesystemutil.h"
#include "foundation/proxy.h"
#include "session/sessioninfo.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QPushButton>
#include <QQmlApplicationEngine>
#include <QQmlContext>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

QJsonObject fileRoot()
{
    return QJsonDocument::fromJson(readFile(ConfigurationFile::userPath())).object();
}

QString labelText(QObject *window, const char *name)
{
    QObject *label = window->findChild<QObject *>(QString::fromLatin1(name));
    return label ? label->property("text").toString() : QString();
}

} // namespace

// One controller for all cases: it holds the splash for eight seconds.
class TestQuillonController : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void splashHeldThenPlaceholderWindow();
    void captureProgramAskedOnce();
    void settingsAndProxyPublished();
    void saveProxyKeepsOtherKeys();
    void browserRunTakesOverAsk4Comment();

private:
    QTemporaryDir m_dir;
    std::unique_ptr<QQmlApplicationEngine> m_engine;
    std::unique_ptr<Configuration> m_configuration;
    QSharedPointer<SessionInfo> m_session;
    std::unique_ptr<QuillonController> m_controller;
    QList<MessageBoxAnswerer::Shown> m_boxes;
    qint64 m_constructionMs = 0;
    bool m_splashVisibleBefore = false;
};

void TestQuillonController::initTestCase()
{
    QVERIFY(m_dir.isValid());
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

    m_engine = std::make_unique<QQmlApplicationEngine>();
    m_engine->rootContext()->setContextProperty("splash", QString());
    m_engine->load(QUrl("qrc:/SpinnerWindow.qml"));
    QCOMPARE(m_engine->rootObjects().size(), 1);
    auto *splash = qobject_cast<QQuickWindow *>(m_engine->rootObjects().first());
    QVERIFY(splash);
    splash->show();
    m_splashVisibleBefore = splash->isVisible();

    const MessageBoxAnswerer::Answer dontShowAgain = [](QMessageBox *box) {
        for (QAbstractButton *button : box->buttons())
            if (button->text() == "Dont Show this again")
                QTest::mouseClick(button, Qt::LeftButton);
    };
    MessageBoxAnswerer answerer({dontShowAgain});
    QElapsedTimer construction;
    construction.start();
    m_controller = std::make_unique<QuillonController>(nullptr, m_engine.get(), m_session,
                                                       m_configuration.get(), QString());
    m_constructionMs = construction.elapsed();
    m_boxes = answerer.shown();
}

void TestQuillonController::cleanupTestCase()
{
    m_controller.reset();
    m_engine.reset();
}

void TestQuillonController::splashHeldThenPlaceholderWindow()
{
    QVERIFY(m_splashVisibleBefore);
    QVERIFY(m_constructionMs >= QuillonController::SplashMinimumMs);
    const QList<QObject *> roots = m_engine->rootObjects();
    QCOMPARE(roots.size(), 2);
    QVERIFY(!qobject_cast<QQuickWindow *>(roots.at(0))->isVisible());
    auto *welcome = qobject_cast<QQuickWindow *>(roots.at(1));
    QVERIFY(welcome);
    QVERIFY(welcome->isVisible());
    QCOMPARE(welcome->title(), QString("Sablonet D6.4.6110.4"));
    QCOMPARE(labelText(welcome, "versionLabel"), QString("Version D6.4.6110.4 (2026.11.21)"));
    QCOMPARE(labelText(welcome, "dataFolderLabel"), "Data folder: " + m_dir.filePath("cases"));
}

void TestQuillonController::captureProgramAskedOnce()
{
    QCOMPARE(m_boxes.size(), 1);
    QVERIFY(m_boxes.first().text.startsWith("Wireshark is not found"));
    QVERIFY(!m_controller->wiresharkExist());
    QVERIFY(QFile::exists(m_configuration->configFolder + "/wireshark_dontshow"));
}

void TestQuillonController::settingsAndProxyPublished()
{
    QQmlContext *context = m_engine->rootContext();
    QCOMPARE(context->contextProperty("configuration").value<QObject *>(), m_configuration.get());
    auto *proxy = qobject_cast<Proxy *>(context->contextProperty("proxy").value<QObject *>());
    QVERIFY(proxy);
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
    QVERIFY(m_configuration->ask4Comment());
    QJsonObject root = fileRoot();
    QJsonObject configuration = root["configuration"].toObject();
    QJsonObject general = configuration["general"].toObject();
    general["ask4comment"] = false;
    configuration["general"] = general;
    root["configuration"] = configuration;
    QVERIFY(writeFile(ConfigurationFile::userPath(), QJsonDocument(root).toJson()));
    m_controller->BrowserFinished();
    QVERIFY(!m_configuration->ask4Comment());
}

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    TestQuillonController test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_quilloncontroller.moc"
