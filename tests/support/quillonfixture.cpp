/*
 * Builds what a Quillon controller needs inside a temporary home: environment variables, a proxy,
 * a configuration file, session, storage, interceptor and QML engine. The constructor puts
 * variables, folders and file in place before it makes the objects, and judges validity at its
 * end. create() then makes the controller and moves the engine into it; open() does so on demand
 * and loads the QML. The destructor takes the objects down in reverse and restores the variables
 * and folders. These belong to the whole process, so fixtures whose lifetimes overlap must end in
 * reverse order.
 */
#include "quillonfixture.h"

#include "browserharness.h"
#include "sealedproxy.h"

#include "controller/quillon.h"
#include "traffic/interception/weburlrequestinterceptor.h"
#include "process/startup/configuration.h"

#include "foundation/filesystemutil.h"
#include "foundation/proxy.h"
#include "foundation/systemvars.h"
#include "session/sessioninfo.h"
#include "session/storage.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkProxy>
#include <QPointer>
#include <QQmlApplicationEngine>

namespace {

const QString mailServerVariable = QStringLiteral("NORVA_MAIL_SERVER");
const QString mobileVariable = QStringLiteral("NORVA_MOBILE");
const QString screenModeVariable = QStringLiteral("NORVA_SCREEN_CAPTURE_MODE");
const QString reviewVariable = QStringLiteral("NORVA_ISREVIEW");

// The kind variables of the hand-off; each fixture sets its own and clears the others.
QMap<QString, QString> kindVariables(QuillonFixture::Kind kind)
{
    // Each variable starts as a null string, which setVariable() turns into an absent one, and the
    // switch fills in at most one. Mobile thus also removes a mail server inherited from the outer
    // environment, and Web leaves all four absent.
    QMap<QString, QString> variables{{mailServerVariable, QString()},
                                     {mobileVariable, QString()},
                                     {screenModeVariable, QString()},
                                     {reviewVariable, QString()}};
    switch (kind) {
    case QuillonFixture::Kind::Mail:
        variables[mailServerVariable] = QStringLiteral("imap.fixture.example");
        break;
    case QuillonFixture::Kind::Mobile:
        variables[mobileVariable] = QString::fromLatin1(QuillonFixture::MobileSerial);
        break;
    case QuillonFixture::Kind::Screen:
        variables[screenModeVariable] = QStringLiteral("screen");
        break;
    case QuillonFixture::Kind::Review:
        variables[reviewVariable] = QStringLiteral("1");
        break;
    case QuillonFixture::Kind::Web:
        break;
    }
    return variables;
}

} // namespace

QuillonFixture::QuillonFixture(Kind kind, const QMap<QString, QString> &environment,
                               const QByteArray &configJson)
    : m_kind(kind)
    , m_previousAppDataDir(FileSystemUtil::AppDataDir)
    , m_previousUserDataDir(FileSystemUtil::UserDataDir)
{
    // Without a folder of its own the fixture changes no variable and no path.
    if (!m_home.isValid())
        return;
    // Nothing of the session, the engine's profiles or the logs reaches the
    // real user's folders.
    setVariable(QStringLiteral("HOME"), m_home.path());
    setVariable(QStringLiteral("XDG_CONFIG_HOME"), m_home.filePath(QStringLiteral(".config")));
    setVariable(QStringLiteral("XDG_DATA_HOME"), m_home.filePath(QStringLiteral(".local/share")));
    setVariable(QStringLiteral("XDG_CACHE_HOME"), m_home.filePath(QStringLiteral(".cache")));
    setVariable(QStringLiteral("NORVA_CASEID"), QString::fromLatin1(CaseId));
    setVariable(QStringLiteral("NORVA_ACQID"), QString::fromLatin1(AcquisitionId));
    setVariable(QStringLiteral("NORVA_USERNAME"), QString::fromLatin1(UserName));
    setVariable(QStringLiteral("NORVA_USERSURNAME"), QString::fromLatin1(UserSurname));
    const QMap<QString, QString> kinds = kindVariables(kind);
    for (auto it = kinds.cbegin(); it != kinds.cend(); ++it)
        setVariable(it.key(), it.value());
    // The caller's variables come last and so override the home, case and kind values set above; a
    // null value removes the variable.
    for (auto it = environment.cbegin(); it != environment.cend(); ++it)
        setVariable(it.key(), it.value());

    if (!sealNetwork())
        return;
    BrowserHarness::instance().reset();
    SystemVars::GetInstance()->cloudSession = false;
    FileSystemUtil::UserDataDir = m_home.path();
    // Must precede writeConfig(), which builds its path from AppDataDir and would otherwise write
    // over the configuration in the previous folder.
    FileSystemUtil::AppDataDir = m_home.filePath(QString::fromLatin1(Domain));
    if (!writeConfig(configJson))
        return;
    m_configuration.reset(new Configuration());
    m_session.reset(new SessionInfo(SessionInfo::versionText(QStringLiteral("6.4.0")),
                                    QStringLiteral("2026.12.17")));
    m_session->readFromSession();
    // The storage gets a bare pointer to the session, as the interceptor below does to the
    // configuration, so the destructor resets each of them before what it points to.
    m_storage.reset(new Storage(m_session.data(), m_configuration->dataFolder, true));
    m_proxy = std::make_unique<Proxy>(QJsonObject());
    m_interceptor = std::make_unique<WebUrlRequestInterceptor>(m_configuration.data());
    m_engine = std::make_unique<QQmlApplicationEngine>();
    // A second, non-owning pointer, since m_engine is empty once create() has moved the engine
    // into the controller.
    m_engineView = m_engine.get();
    // The session must carry the identifier set in the environment above, and the storage must
    // have its folder on disk; otherwise the fixture counts as invalid.
    m_valid = m_session->acquisitionId() == QLatin1String(AcquisitionId)
              && QDir(m_storage->AcquisitionDirecotry()).exists();
}

QuillonFixture::~QuillonFixture()
{
    // The controller goes first because it was given bare pointers to the proxy and the
    // interceptor. If create() ran, m_engine is already empty and its reset does nothing.
    destroy();
    m_engine.reset();
    m_interceptor.reset();
    m_proxy.reset();
    m_storage.reset();
    m_session.reset();
    m_configuration.reset();
    // Back to the system's configuration, as before the fixture.
    if (m_sealedProxy)
        QNetworkProxyFactory::setUseSystemConfiguration(true);
    FileSystemUtil::AppDataDir = m_previousAppDataDir;
    FileSystemUtil::UserDataDir = m_previousUserDataDir;
    restoreVariables();
}

bool QuillonFixture::isValid() const
{
    return m_valid;
}

QuillonFixture::Kind QuillonFixture::kind() const
{
    return m_kind;
}

QString QuillonFixture::home() const
{
    return m_home.path();
}

QString QuillonFixture::dataFolder() const
{
    // A constructor that returned early made no configuration; the empty string stands for that,
    // as it does for missing storage in acquisitionFolder() and databasePath().
    return m_configuration ? m_configuration->dataFolder : QString();
}

bool QuillonFixture::writeDomainSettings(const QJsonArray &domains) const
{
    const QByteArray json = QJsonDocument(QJsonObject{{"domains", domains}}).toJson();
    QDir().mkpath(dataFolder());
    QFile file(dataFolder() + QLatin1Char('/') + FileSystemUtil::ZKQDomainFileName);
    // Opening with WriteOnly empties an existing file, so each call replaces the earlier list. A
    // write shorter than the JSON returns false.
    return file.open(QIODevice::WriteOnly) && file.write(json) == json.size();
}

QString QuillonFixture::acquisitionFolder() const
{
    return m_storage ? m_storage->AcquisitionDirecotry() : QString();
}

QString QuillonFixture::databasePath() const
{
    return m_storage ? m_storage->AcquisitionDbFile() : QString();
}

QSharedPointer<SessionInfo> QuillonFixture::session() const
{
    return m_session;
}

QSharedPointer<Storage> QuillonFixture::storage() const
{
    return m_storage;
}

QSharedPointer<Configuration> QuillonFixture::configuration() const
{
    return m_configuration;
}

Proxy *QuillonFixture::proxy() const
{
    return m_proxy.get();
}

WebUrlRequestInterceptor *QuillonFixture::interceptor() const
{
    return m_interceptor.get();
}

SealedProxy *QuillonFixture::sealedProxy() const
{
    return m_sealedProxy;
}

QQmlApplicationEngine *QuillonFixture::engine() const
{
    // Still valid after create(), when the controller owns the engine; null once destroy() has
    // deleted that controller.
    return m_engineView;
}

void QuillonFixture::setDnsMode(const DnsMode &mode)
{
    // Takes effect through create(), so it has to be set before the controller is made.
    m_dnsMode = mode;
}

TestNeighbours &QuillonFixture::neighbours()
{
    // A reference, so that a test can change the neighbours before create() passes them on.
    return m_neighbours;
}

Quillon *QuillonFixture::create()
{
    // A fixture makes one controller in its life: after destroy() the engine is gone and is not
    // made again, so a second call would fail here too.
    Q_ASSERT(m_valid && !m_controller && m_engine);
    // The controller owns the engine from the call on; a constructor that
    // throws takes it along.
    QQmlApplicationEngine *engine = m_engineView;
    // Cleared during the call, so that engine() does not return a deleted engine when the
    // constructor throws; set again once the controller exists.
    m_engineView = nullptr;
    auto *application = qobject_cast<QGuiApplication *>(QCoreApplication::instance());
    m_controller = std::make_unique<Quillon>(m_session, m_storage, m_configuration, nullptr,
                                             m_proxy.get(), application, m_interceptor.get(),
                                             m_dnsMode, false, std::move(m_engine), m_neighbours);
    m_engineView = engine;
    return m_controller.get();
}

Quillon *QuillonFixture::open(bool debug)
{
    // A test that needs the controller before the QML loads calls create() first; this then uses
    // that one.
    if (!m_controller)
        create();
    m_controller->openQml(debug);
    return m_controller.get();
}

Quillon *QuillonFixture::controller() const
{
    return m_controller.get();
}

void QuillonFixture::destroy()
{
    // Lets the destructor call this after a test already has. An engine that was never handed over
    // stays in place.
    if (!m_controller)
        return;
    m_interceptor->stopHarCapture();
    // Deletes the engine as well, hence the view is cleared next.
    m_controller.reset();
    m_engineView = nullptr;
}

void QuillonFixture::setVariable(const QString &name, const QString &value)
{
    const QByteArray key = name.toLocal8Bit();
    // Only the first change of a name records the earlier value: a HOME set by the constructor and
    // again by the caller's map still returns to what it was before the fixture. nullopt marks a
    // variable that was absent, as distinct from one set to nothing.
    if (!m_previousVariables.contains(name)) {
        m_previousVariables.insert(name, qEnvironmentVariableIsSet(key.constData())
                                             ? std::optional<QByteArray>(qgetenv(key.constData()))
                                             : std::nullopt);
    }
    // An empty value means absent: the kind variables count by presence.
    if (value.isNull())
        qunsetenv(key.constData());
    else
        qputenv(key.constData(), value.toLocal8Bit());
}

void QuillonFixture::restoreVariables()
{
    for (auto it = m_previousVariables.cbegin(); it != m_previousVariables.cend(); ++it) {
        const QByteArray key = it.key().toLocal8Bit();
        if (it.value())
            qputenv(key.constData(), *it.value());
        else
            qunsetenv(key.constData());
    }
    m_previousVariables.clear();
}

// Points Qt's application proxy at the shared SealedProxy on this machine. When the system's
// configuration is already off, the proxy in force is kept and the result is true; false means
// that the new proxy could not listen.
bool QuillonFixture::sealNetwork()
{
    // Until a test sets an application proxy, Qt follows the system's
    // configuration; setting one turns that off.
    if (!QNetworkProxyFactory::usesSystemConfiguration())
        return true;
    // One proxy for the process: the engine takes a changed route only a
    // while later, and meanwhile still asks the one it knows.
    static QPointer<SealedProxy> shared;
    if (!shared) {
        // The unique_ptr frees a proxy that fails to listen. After release() the application,
        // given as its parent, owns it, and the QPointer turns null when it is deleted.
        auto proxy = std::make_unique<SealedProxy>(QCoreApplication::instance());
        if (!proxy->listen())
            return false;
        shared = proxy.release();
    }
    // Being set, this also makes the destructor turn the system's configuration back on.
    m_sealedProxy = shared;
    QNetworkProxy::setApplicationProxy(
        QNetworkProxy(QNetworkProxy::HttpProxy, QStringLiteral("127.0.0.1"), shared->port()));
    return true;
}

bool QuillonFixture::writeConfig(const QByteArray &configJson) const
{
    const QString folder =
        FileSystemUtil::AppDataDir + QLatin1Char('/') + FileSystemUtil::ConfigDirName;
    QFile file(folder + QLatin1Char('/') + FileSystemUtil::ConfigFileName);
    // The folder is made first, as opening a file does not create its folders. Truncation drops
    // what an earlier file held, and a partial write counts as failure.
    return QDir().mkpath(folder) && file.open(QIODevice::WriteOnly | QIODevice::Truncate)
           && file.write(configJson) == configJson.size();
}
