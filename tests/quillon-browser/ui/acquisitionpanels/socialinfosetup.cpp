// The set-up of the social information dialog's cases: the web engine with the social
// platforms' names routed to a TLS server of the test's own, which serves a post, a post
// whose author holds markup, one whose author's name is very long, a post the page does not
// describe, a profile and a plain page; the real social information model with the rule
// engine's own rules. Published as `socialSite`, beside Qt's clipboard as `systemClipboard`.
// Each page can hold its renderer busy (`block(ms)`), so that a reading stays under way
// while a case works the dialog.
#include "localhttpserver.h"
#include "platformhosts.h"
#include "quicktestsetup.h"
#include "socialcapturefixture.h"
#include "systemclipboard.h"

#include "capture/social/socialinfomodel.h"

#include <QQmlContext>
#include <QQmlEngine>
#include <QtWebEngineQuick/qtwebenginequickglobal.h>

#include <memory>

namespace {

const QString Host = QStringLiteral("www.tiktok.com");
const QString Post = QStringLiteral("/@someone/video/7234567890123456789");
const QString MarkupPost = QStringLiteral("/@someone/video/7234567890123456782");
const QString UnknownPost = QStringLiteral("/@someone/video/7234567890123456780");
const QString Profile = QStringLiteral("/@someone");
// A post whose data island names an author of several hundred characters without a blank.
const QString LongPost = QStringLiteral("/@someone/video/7234567890123456783");
const QString LongAuthor = QStringLiteral("someone") + QString(400, QLatin1Char('x'));
// Markup a page may hold in a name; the dialog must show it as written.
const QString MarkupAuthor = QStringLiteral("<b>bold</b><i>x</i>&amp;");

QByteArray page(const QByteArray &head)
{
    return "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>page</title>" + head
           + "</head><body><p>page</p><script>function block(ms) {"
             " const end = Date.now() + ms; while (Date.now() < end) {} }</script></body></html>";
}

// A post page whose data island names the post and its author.
QByteArray islandPage(const QString &path, const QString &author)
{
    return page(SocialCaptureFixture::tiktokIsland(path.section(QLatin1Char('/'), -1), author));
}

class SocialSite : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QObject *model READ model CONSTANT)
    Q_PROPERTY(QString postUrl READ postUrl CONSTANT)
    Q_PROPERTY(QString markupPostUrl READ markupPostUrl CONSTANT)
    Q_PROPERTY(QString unknownPostUrl READ unknownPostUrl CONSTANT)
    Q_PROPERTY(QString longPostUrl READ longPostUrl CONSTANT)
    Q_PROPERTY(QString profileUrl READ profileUrl CONSTANT)
    Q_PROPERTY(QString plainUrl READ plainUrl CONSTANT)
    Q_PROPERTY(QString markupAuthor READ markupAuthor CONSTANT)
    Q_PROPERTY(QString longAuthor READ longAuthor CONSTANT)
    Q_PROPERTY(bool listening READ listening CONSTANT)

public:
    SocialSite()
    {
        const LocalHttpServer::Headers html{{"Content-Type", "text/html; charset=utf-8"}};
        m_server.setResponse(Post.toUtf8(), 200, islandPage(Post, QStringLiteral("someone")),
                             html);
        m_server.setResponse(MarkupPost.toUtf8(), 200, islandPage(MarkupPost, MarkupAuthor), html);
        m_server.setResponse(LongPost.toUtf8(), 200, islandPage(LongPost, LongAuthor), html);
        m_server.setResponse(UnknownPost.toUtf8(), 200, page(QByteArray()), html);
        m_server.setResponse(Profile.toUtf8(), 200, page(QByteArray()), html);
        m_server.setResponse("/plain", 200, page(QByteArray()), html);
        m_listening = PlatformHosts::listen(m_server);
        m_model.setRules(SocialCaptureFixture::validRules(), {}, true);
    }

    QObject *model() { return &m_model; }
    static QString postUrl() { return url(Host, Post); }
    static QString markupPostUrl() { return url(Host, MarkupPost); }
    static QString unknownPostUrl() { return url(Host, UnknownPost); }
    static QString longPostUrl() { return url(Host, LongPost); }
    static QString profileUrl() { return url(Host, Profile); }
    static QString plainUrl() { return url(QStringLiteral("site-a.test"), "/plain"); }
    static QString markupAuthor() { return MarkupAuthor; }
    static QString longAuthor() { return LongAuthor; }
    bool listening() const { return m_listening; }

private:
    static QString url(const QString &host, const QString &path)
    {
        return PlatformHosts::url(host, path).toString();
    }

    LocalHttpServer m_server;
    SocialInfoModel m_model;
    bool m_listening = false;
};

class SocialSiteSetUp : public QuickTestSetUp
{
public:
    void beforeEngine() override { m_site = std::make_unique<SocialSite>(); }

    void engineAvailable(QQmlEngine *engine) override
    {
        engine->rootContext()->setContextProperty(QStringLiteral("socialSite"), m_site.get());
        engine->rootContext()->setContextProperty(QStringLiteral("systemClipboard"), &m_clipboard);
    }

    void afterTests() override { m_site.reset(); }

private:
    std::unique_ptr<SocialSite> m_site;
    SystemClipboard m_clipboard;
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
    return std::make_unique<SocialSiteSetUp>();
}

#include "socialinfosetup.moc"
