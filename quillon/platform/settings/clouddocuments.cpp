/*
 * Fetches the content service's JSON documents and takes them over into the local settings. Both
 * updates go through fetch(), which checks the address before it sends a request. The domain
 * settings reply is passed on together with its network result, while the desktop configuration is
 * merged into the caller's root, all three documents or none.
 */
#include "platform/settings/clouddocuments.h"

#include "platform/settings/domainsettingsupdate.h"

#include "foundation/networkutil.h"

#include <QDebug>
#include <QJsonDocument>
#include <QUrl>

namespace {

const QString configurationKey = QStringLiteral("configuration");
const QString userAgentKey = QStringLiteral("qtwebengine_full_user_agent");

// Invalid JSON or a top-level array gives an empty object, which the key check in
// mergeDesktopConfiguration() then turns down.
QJsonObject objectOf(const QByteArray &body)
{
    return QJsonDocument::fromJson(body).object();
}

} // namespace

CloudDocuments::Reply CloudDocuments::fetch(const QString &contentBase, const QString &name)
{
    Reply reply;
    // No separator is added, so contentBase has to bring its own trailing slash.
    const QString url = contentBase + name;
    if (!NetworkUtil::isCredentialSafeUrl(QUrl(url))) {
        qWarning().noquote() << "Settings document not fetched from an unsafe address: " + url;
        return reply;
    }
    // Set before the request: a network failure leaves requested true and networkOk false, unlike
    // a refused address, where both stay false.
    reply.requested = true;
    QNetworkReply::NetworkError error = QNetworkReply::NoError;
    reply.body = NetworkUtil::GetResponse(url, error, RequestTimeoutMs);
    reply.networkOk = error == QNetworkReply::NoError;
    return reply;
}

void CloudDocuments::updateDomainSettings(const QString &contentBase, const QString &path)
{
    if (!shouldFetchDomainSettings(path))
        return;
    const Reply reply = fetch(contentBase, QStringLiteral("desktop_domains_settings.json"));
    // A failed request is still handed over, flagged by networkOk; a refused address leaves the
    // file alone.
    if (reply.requested)
        applyDomainSettings(path, reply.body, DomainSettingsSource::Cloud, reply.networkOk);
}

bool CloudDocuments::mergeDesktopConfiguration(const QString &contentBase, QJsonObject &root)
{
    const QByteArray browserBody = fetch(contentBase, QStringLiteral("desktop_config_browser.json")).body;
    const QByteArray videoBody = fetch(contentBase, QStringLiteral("desktop_config_video.json")).body;
    const QByteArray autoTestBody =
        fetch(contentBase, QStringLiteral("desktop_config_auto_test.json")).body;
    if (browserBody.isEmpty() || videoBody.isEmpty() || autoTestBody.isEmpty())
        return false;
    const QJsonObject browser = objectOf(browserBody);
    const QJsonObject video = objectOf(videoBody);
    const QJsonObject autoTest = objectOf(autoTestBody);
    // A document without its key would otherwise erase the user's object.
    if (!browser.contains(QLatin1String("browser.general")) || !video.contains(QLatin1String("video"))
        || !autoTest.contains(QLatin1String("auto.test"))) {
        qWarning() << "Desktop configuration documents incomplete; settings not merged";
        return false;
    }
    QJsonObject configuration = root.value(configurationKey).toObject();
    // Each of the three objects is replaced whole, not key by key; other keys of the configuration
    // object stay.
    configuration.insert(QStringLiteral("video"), video.value(QLatin1String("video")));
    configuration.insert(QStringLiteral("browser.general"),
                         browser.value(QLatin1String("browser.general")));
    configuration.insert(QStringLiteral("auto.test"), autoTest.value(QLatin1String("auto.test")));
    root.insert(configurationKey, configuration);
    // Removed first, so a browser document without the agent also clears the one stored earlier.
    root.remove(userAgentKey);
    if (browser.contains(userAgentKey))
        root.insert(userAgentKey, browser.value(userAgentKey));
    return true;
}
