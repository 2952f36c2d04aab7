// The set-up of the capture menu's cases on real pages: the web engine, with the social
// platforms' names routed to a TLS server of the test's own and every other name unresolved;
// a page server on 127.0.0.1 with the video clip pages; the real capture engine; a cookie
// exporter holding the session cookie; and the product copy of yt-dlp. Published as
// `captureSite`.
#include "localhttpserver.h"
#include "platformhosts.h"
#include "quicktestsetup.h"
#include "videotestsupport.h"

#include "capture/vevovovir.h"
#include "video/cookieexporter.h"
#include "video/video.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QQmlContext>
#include <QQmlEngine>
#include <QTemporaryDir>
#include <QtWebEngineQuick/qtwebenginequickglobal.h>

#include <memory>

namespace {

class CaptureSite : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QObject *vevovovir READ vevovovir CONSTANT)
    Q_PROPERTY(QObject *cookieExporter READ cookieExporter CONSTANT)
    Q_PROPERTY(bool ytDlpInstalled READ ytDlpInstalled CONSTANT)
    Q_PROPERTY(QString error READ error CONSTANT)

public:
    CaptureSite()
        : m_world(std::make_unique<VideoTestWorld>())
    {
        if (!m_world->isValid()) {
            m_error = m_world->error();
            return;
        }
        serveVideoPage(m_pages);
        for (const QString &name : QDir(QStringLiteral(CAPTURE_PAGES_DIR)).entryList(QDir::Files))
            servePageFile(name);
        if (!m_pages.listen() || !PlatformHosts::listen(m_platforms))
            m_error = QStringLiteral("the page servers do not listen");
        m_engine = std::make_unique<Vevovovir>(m_data.filePath(QStringLiteral("engine")),
                                               nullptr, nullptr, nullptr, nullptr, nullptr,
                                               nullptr, nullptr);
        m_exporter.reset(newTestExporter(m_data.filePath(QStringLiteral("profile"))));
    }

    QObject *vevovovir() const { return m_engine.get(); }
    QObject *cookieExporter() const { return m_exporter.get(); }
    bool ytDlpInstalled() const { return !VideoTestWorld::systemYtDlp().isEmpty(); }
    QString error() const { return m_error; }

    // A page of the data folder, or one of the video pages, on 127.0.0.1.
    Q_INVOKABLE QString pageUrl(const QString &path) const { return m_pages.url(path); }
    // The same page under a platform's own name.
    Q_INVOKABLE QString platformUrl(const QString &host, const QString &path) const
    {
        return PlatformHosts::url(host, path).toString();
    }

private:
    void servePageFile(const QString &name)
    {
        QFile file(QDir(QStringLiteral(CAPTURE_PAGES_DIR)).filePath(name));
        if (!file.open(QIODevice::ReadOnly)) {
            m_error = QStringLiteral("cannot read ") + file.fileName();
            return;
        }
        const QByteArray body = file.readAll();
        const QByteArray target = "/" + name.toUtf8();
        const LocalHttpServer::Headers headers{{"Content-Type", "text/html; charset=utf-8"}};
        m_pages.setResponse(target, 200, body, headers);
        m_platforms.setResponse(target, 200, body, headers);
    }

    std::unique_ptr<VideoTestWorld> m_world;
    QTemporaryDir m_data;
    LocalHttpServer m_pages;
    LocalHttpServer m_platforms;
    std::unique_ptr<Vevovovir> m_engine;
    std::unique_ptr<CookieExporter> m_exporter;
    QString m_error;
};

class CaptureWorldSetUp : public QuickTestSetUp
{
public:
    void beforeEngine() override
    {
        Video::registerQmlType();
        m_site = std::make_unique<CaptureSite>();
    }

    void engineAvailable(QQmlEngine *engine) override
    {
        engine->rootContext()->setContextProperty(QStringLiteral("captureSite"), m_site.get());
    }

private:
    std::unique_ptr<CaptureSite> m_site;
};

// The routing switches reach the engine through its environment. The engine shares its
// graphics context with Qt Quick only when set up with the application.
void startWebEngine()
{
    PlatformHosts::prepareEnvironment(true);
    QtWebEngineQuick::initialize();
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(startWebEngine)

std::unique_ptr<QuickTestSetUp> makeQuickTestSetUp()
{
    return std::make_unique<CaptureWorldSetUp>();
}

#include "captureworldsetup.moc"
