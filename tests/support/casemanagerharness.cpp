/*
 * Sets up folders, seed files, configuration and session in prepare(), then loads the splash and
 * builds the real controller on them in start(). prepare() has to succeed first, because start()
 * uses the session and configuration it made. The three FileSystemUtil folders are global to the
 * process, so a second harness prepared meanwhile redirects the first one's as well. stop() takes
 * down the controller and the engine but leaves the folders, configuration and session in place.
 */
#include "casemanagerharness.h"

#include "casedatafolder.h"
#include "testfiles.h"

#include "controller/quilloncontroller.h"
#include "platform/settings/configuration.h"
#include "qml/elements/manageruitypes.h"

#include "foundation/filesystemutil.h"
#include "session/sessioninfo.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QQmlAbstractUrlInterceptor>
#include <QQmlApplicationEngine>
#include <QQmlContext>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>
#include <QUrl>

namespace {

constexpr int FirstLoadTimeoutMs = 60000;

// Hands the engine the test's document where the program names its own.
class DocumentSwap : public QQmlAbstractUrlInterceptor
{
public:
    explicit DocumentSwap(const QHash<QUrl, QUrl> &documents) : m_documents(documents) {}

    QUrl intercept(const QUrl &url, DataType type) override
    {
        // Only QML documents are swapped; other types, such as scripts and images, keep their
        // address. An address not in the table maps to itself.
        return type == QmlFile ? m_documents.value(url, url) : url;
    }

private:
    QHash<QUrl, QUrl> m_documents;
};

} // namespace

CaseManagerHarness::CaseManagerHarness() : CaseManagerHarness(Options()) {}

CaseManagerHarness::CaseManagerHarness(const Options &options) : m_options(options) {}

CaseManagerHarness::~CaseManagerHarness()
{
    // Left to the members' own destruction, the configuration would go before the engine, as it is
    // declared after it.
    stop();
}

QString CaseManagerHarness::appDataDir() const
{
    return m_dir.filePath(QStringLiteral("app"));
}

QString CaseManagerHarness::dataFolder() const
{
    return m_folder ? m_folder->root() : m_options.dataFolder;
}

bool CaseManagerHarness::prepare()
{
    if (!m_dir.isValid()) {
        QTest::qFail("no temporary folder", __FILE__, __LINE__);
        return false;
    }
    if (m_options.dataFolder.isEmpty())
        m_folder = std::make_unique<CaseDataFolder>();
    // Set before the configuration is constructed below, so that it starts with this test's
    // folders and a seed already written.
    FileSystemUtil::AppDataDir = appDataDir();
    FileSystemUtil::UserDataDir = m_dir.filePath(QStringLiteral("user"));
    FileSystemUtil::InstallDataDir = m_dir.filePath(QStringLiteral("seed"));
    if (!QDir().mkpath(FileSystemUtil::AppDataDir) || !writeSeed()) {
        QTest::qFail("the settings could not be written", __FILE__, __LINE__);
        return false;
    }
    m_configuration = std::make_unique<Configuration>();
    // The harness's own data folder brings its session along. With a folder of the test's own, the
    // session from the options is used, and a new one is made only when that is null.
    m_session = m_folder ? m_folder->session : m_options.session;
    if (!m_session)
        m_session.reset(new SessionInfo(SessionInfo::versionText("6.4.6110.4"), "2026.11.21"));
    return true;
}

// A capture program that exists, so that no box asks for it, and that writes
// a capture's first block, so that an acquisition's traffic counts as recorded
// without capturing every test's loopback traffic (or needing the rights to);
// the start-up documents, the seed and the one the start-up took.
bool CaseManagerHarness::writeSeed()
{
    const QString captureProgram = m_dir.filePath(QStringLiteral("dumpcap"));
    // Called with -D it lists one interface and exits. Otherwise it takes the argument after -w as
    // the output file, writes the block there and sleeps; through exec the sleep replaces the
    // shell, so ending the started process leaves no child running.
    const QByteArray script =
        "#!/bin/sh\n"
        "[ \"$1\" = -D ] && { echo '1. lo (Loopback)'; exit 0; }\n"
        "while [ $# -gt 0 ]; do [ \"$1\" = -w ] && out=\"$2\"; shift; done\n"
        "printf '\\012\\015\\015\\012\\034\\000\\000\\000\\115\\074\\053\\032"
        "\\001\\000\\000\\000\\377\\377\\377\\377\\377\\377\\377\\377"
        "\\034\\000\\000\\000' > \"$out\"\n"
        "exec sleep 3600\n";
    // A shell script must be readable as well as executable, since the interpreter opens it.
    if (!writeFile(captureProgram, script)
        || !QFile::setPermissions(captureProgram, QFile::ReadOwner | QFile::ExeOwner))
        return false;
    QJsonObject configuration{
        {"general", QJsonObject{{"datafolder", dataFolder()}}},
        {"network.tshark", QJsonObject{{"enabled", true}, {"win32", captureProgram}}}};
    // The merge goes by top-level key only: an option "general" replaces the whole object, data
    // folder included, and so must name the folder itself.
    for (auto it = m_options.configuration.constBegin(); it != m_options.configuration.constEnd();
         ++it)
        configuration.insert(it.key(), it.value());
    // The configuration is inserted last, so a "configuration" key in the root options is
    // overwritten; such settings belong in the configuration option.
    QJsonObject seed = m_options.root;
    seed.insert(QStringLiteral("configuration"), configuration);
    const QJsonObject seedDocument{{"app_title", "Sablonet"}, {"ip", QJsonArray()}};
    const QJsonObject taken =
        m_options.startupDocument.isEmpty() ? seedDocument : m_options.startupDocument;
    // The installation folder gets the plain seed document and the user folder the one taken,
    // under the same file name. They differ only when the options give a start-up document.
    return putFile(QDir(FileSystemUtil::InstallDataDir).filePath(QStringLiteral("config.json")),
                   QJsonDocument(seed).toJson())
           && putFile(QDir(FileSystemUtil::InstallDataDir).filePath(FileSystemUtil::DomainInfoFileName),
                      QJsonDocument(seedDocument).toJson())
           && putFile(QDir(FileSystemUtil::UserDataDir).filePath(FileSystemUtil::DomainInfoFileName),
                      QJsonDocument(taken).toJson());
}

bool CaseManagerHarness::start()
{
    // As the start-up does before its first document.
    registerManagerUiTypes();
    m_engine = std::make_unique<QQmlApplicationEngine>();
    if (!m_options.documents.isEmpty()) {
        // Installed before the first load, so that the splash can be swapped too. The engine does
        // not own the interceptor, which is why the harness keeps it.
        m_documents = std::make_unique<DocumentSwap>(m_options.documents);
        m_engine->addUrlInterceptor(m_documents.get());
    }
    m_engine->rootContext()->setContextProperty(QStringLiteral("splash"), QString());
    m_engine->load(QUrl(QStringLiteral("qrc:/SpinnerWindow.qml")));
    // load() returns nothing; a document that failed shows only as a missing root object.
    if (m_engine->rootObjects().size() != 1) {
        QTest::qFail("the splash did not load", __FILE__, __LINE__);
        return false;
    }
    if (auto *splash = qobject_cast<QQuickWindow *>(m_engine->rootObjects().constFirst()))
        splash->show();
    QElapsedTimer construction;
    construction.start();
    m_controller = std::make_unique<QuillonController>(
        m_options.telemetry, m_engine.get(), m_session, m_configuration.get(),
        m_options.automate);
    m_constructionMs = construction.elapsed();
    // No first load is awaited in these two cases, so the case table may still be unfilled when
    // this returns.
    if (!m_options.automate.isEmpty() || m_session->isKasm())
        return true;
    // The first full load runs 100 ms after the construction and ends with
    // the case table reset.
    QSignalSpy reset(m_controller->caseModel(), &QAbstractItemModel::modelReset);
    // The wait runs the event loop, which the delayed load needs in order to start.
    if (!reset.wait(FirstLoadTimeoutMs)) {
        QTest::qFail("the first load did not end", __FILE__, __LINE__);
        return false;
    }
    return true;
}

void CaseManagerHarness::stop()
{
    // The controller goes first because it was given a plain pointer to the engine, and the
    // interceptor last because the engine still refers to it.
    m_controller.reset();
    m_engine.reset();
    m_documents.reset();
}

QQuickWindow *CaseManagerHarness::mainWindow() const
{
    // Null as well before start() and after stop().
    return m_controller ? qobject_cast<QQuickWindow *>(m_controller->mainWindow()) : nullptr;
}
