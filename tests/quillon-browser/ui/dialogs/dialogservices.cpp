/*
 * Writes two domain-settings files into a temporary folder, builds a capture engine on each, and
 * offers them to QML beside a crawler and two flags. The selected engine is a plain pointer next
 * to the two owned ones, so choosing another moves no ownership. The setters compare before they
 * store, so a change signal goes out only for a new value.
 */
#include "dialogservices.h"

#include "capture/crawler.h"
#include "capture/vevovovir.h"

#include <QDir>
#include <QFile>

namespace {

// plain.example has a setting but no `webapp` entry, so this engine also meets a domain that is no
// web application.
const QByteArray SettingsWithApps = R"({
    "domains": [
        { "news.example": { "webapp": { "url": "https://news.example/app" } } },
        { "mail.example": { "webapp": { "url": "https://mail.example/inbox" } } },
        { "plain.example": { "js.disabled": true } }
    ]
})";
const QByteArray SettingsWithoutApps = R"({ "domains": [] })";

} // namespace

DialogServices::DialogServices()
    : m_crawler(new Crawler(this))
{
    m_engineWithApps = engineFrom(QStringLiteral("apps"), SettingsWithApps);
    m_engineWithoutApps = engineFrom(QStringLiteral("noapps"), SettingsWithoutApps);
    m_vevovovir = m_engineWithApps.get();
}

// Defined where Vevovovir is a complete type, which unique_ptr needs to delete it; the header only
// declares the class.
DialogServices::~DialogServices() = default;

std::unique_ptr<Vevovovir> DialogServices::engineFrom(const QString &folderName,
                                                      const QByteArray &settings)
{
    const QString folder = m_data.filePath(folderName);
    QDir().mkpath(folder);
    QFile file(QDir(folder).filePath(QStringLiteral("domains_settings.json")));
    // A short write counts as a failure too, and qFatal() ends the program before an engine reads
    // half a file.
    if (!file.open(QIODevice::WriteOnly) || file.write(settings) != settings.size())
        qFatal("cannot write the domain settings in %s", qPrintable(folder));
    file.close();
    return std::make_unique<Vevovovir>(folder, nullptr, nullptr, nullptr, nullptr, nullptr,
                                       nullptr, nullptr);
}

void DialogServices::setVevovovir(QObject *engine)
{
    if (engine == m_vevovovir)
        return;
    m_vevovovir = engine;
    emit vevovovirChanged();
}

QObject *DialogServices::engineWithApps() const
{
    return m_engineWithApps.get();
}

QObject *DialogServices::engineWithoutApps() const
{
    return m_engineWithoutApps.get();
}

QObject *DialogServices::crawlerObject() const
{
    return m_crawler;
}

void DialogServices::setAutoclose(bool autoclose)
{
    if (autoclose == m_autoclose)
        return;
    m_autoclose = autoclose;
    emit autocloseChanged();
}

void DialogServices::setScreenshot(bool screenshot)
{
    if (screenshot == m_screenshot)
        return;
    m_screenshot = screenshot;
    emit isScreenshotChanged();
}
