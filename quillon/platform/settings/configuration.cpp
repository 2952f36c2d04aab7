/*
 * Loads the user settings into memory, serves them to callers and writes changes back to the
 * settings file. The constructor installs the seeds, lets loadDocument() settle on one root,
 * either the user's copy or one merged with the service's, and fills the fields from it. Setters
 * of stored settings take the value, call save() and emit a signal, while the full-screen flag and
 * the DoH type live in memory alone. m_configuration is the snapshot taken at load; save(),
 * reloadAsk4Comment() and applyLanguageSetting() go to the file instead. The language is held in
 * SystemVars, not in a field here.
 */
#include "platform/settings/configuration.h"

#include "platform/settings/clouddocuments.h"
#include "platform/settings/configurationfile.h"
#include "platform/settings/contentlanguages.h"
#include "platform/settings/displaytimezones.h"
#include "platform/settings/domainsettingsupdate.h"

#include "foundation/filesystemutil.h"
#include "foundation/proxy.h"
#include "foundation/systemvars.h"
#include "foundation/timestamp.h"

#include <QBuffer>
#include <QDebug>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMessageBox>
#include <QProcessEnvironment>
#include <QPushButton>
#include <QStandardPaths>
#include <QTimer>
#include <QUrl>

namespace {

const QString generalKey = QStringLiteral("general");
const QString browserKey = QStringLiteral("browser.general");
const QString configurationKey = QStringLiteral("configuration");

// A missing key or a value that is not an object gives an empty object, so the readers fall back
// to their defaults without testing each level.
QJsonObject objectAt(const QJsonObject &parent, const QString &key)
{
    return parent.value(key).toObject();
}

} // namespace

const QString Configuration::WiresharkDownloadUrl =
    QStringLiteral("https://www.wireshark.org/download.html");

Configuration::Configuration(QObject *parent) : QObject(parent)
{
    // Has to come first: the domain settings seed below and loadDocument() both build their paths
    // from it. The seeds in turn go in before the document is read.
    configFolder = ConfigurationFile::folder();
    qDebug() << "Configuration Init";
    ConfigurationFile::installSeeds();
    installDomainSettingsSeed(configFolder + QDir::separator() + FileSystemUtil::ZKQDomainFileName,
                              ConfigurationFile::seedFolder());
    const QJsonObject root = loadDocument();
    m_configuration = root.value(configurationKey).toObject();
    readGeneral(objectAt(m_configuration, generalKey));
    m_timestampAuthority = TimestampAuthority::fromConfiguration(m_configuration);
    m_timestampAuthority.applyWhenNamed();
    const QJsonObject browser = objectAt(m_configuration, browserKey);
    // Set before readBrowser(), which puts this agent into the list of choices.
    m_defaultAgent = browser.value(QLatin1String("defaultagent")).toString();
    const QJsonObject tshark = objectAt(m_configuration, QStringLiteral("network.tshark"));
    tsharkEnabled = tshark.value(QLatin1String("enabled")).toBool(false);
    tsharkPath = tshark.value(QLatin1String("win32")).toString();
    readBrowser(browser);
    readResolution();
    // Reached with an empty folder when readGeneral() fell back to an empty AppDataDir. It stays
    // behind all the reading because save() writes every field it owns; run earlier, it would put
    // unread values, such as an empty default agent, into the file.
    if (m_dataFolder.isEmpty() && !QDir::currentPath().isEmpty()) {
        m_dataFolder = QDir::currentPath();
        save();
        emit dataFolderChanged();
    }
    qDebug() << "Configuration end";
}

Configuration::~Configuration() = default;

// The root as the rest of the load reads it: offline, the user's copy as it
// is; online, after the domain settings and the desktop configuration of the
// content service were taken over.
QJsonObject Configuration::loadDocument()
{
    QJsonObject root = ConfigurationFile::readRoot();
    m_deployment = DeploymentSettings::fromRoot(root);
    // fromRoot() supplies the whole record, so the domain is set after it; the seed's domain wins
    // over whatever the user's copy gave.
    m_deployment.domain = DeploymentSettings::seedDomain();
    if (!m_deployment.online)
        return root;
    const QString content = SystemVars::GetInstance()->content;
    CloudDocuments::updateDomainSettings(
        content, configFolder + QDir::separator() + FileSystemUtil::ZKQDomainFileName);
    // An absent or non-boolean key counts as true, so just an explicit false skips the merge. The
    // domain settings were already handled above, whatever this key says.
    if (!root.value(QLatin1String("update.from.cloud")).toBool(true))
        return root;
    // Merging works on a copy, so that each failure below can return the root exactly as it was
    // read.
    QJsonObject merged = root;
    if (!CloudDocuments::mergeDesktopConfiguration(content, merged))
        return root;
    // The merged document is kept only when it reached the file.
    if (!ConfigurationFile::rewrite([&merged](QJsonObject &file) { file = merged; }))
        return root;
    // Read back from the file, so the fields are filled from what is stored there rather than from
    // the copy in memory.
    return ConfigurationFile::readRoot();
}

void Configuration::readGeneral(const QJsonObject &general)
{
    m_dataFolder = general.value(QLatin1String("datafolder")).toString();
    m_dohServers = general.value(QLatin1String("doh")).toString();
    m_report.logo = general.value(QLatin1String("customReportLogo")).toString();
    // The program's own logo stands in for an empty one. It then sits in m_report like a chosen
    // logo, and the next save() writes it to the file.
    if (m_report.logo.isEmpty())
        m_report.logo = SystemVars::GetInstance()->appLogo.data;
    m_report.enabled = general.value(QLatin1String("customReportLogoEnabled")).toBool(false);
    m_report.subtitle = general.value(QLatin1String("customReportSubtitle")).toString();
    m_report.title = general.value(QLatin1String("customReportTitle")).toString();
    m_evidenceReport = parseReportCustomization(
        general.value(QLatin1String("evidenceReportCustomization")).toObject());
    m_logEnabled = general.value(QLatin1String("logEnabled")).toBool(false);
    m_ask4Comment = general.value(QLatin1String("ask4comment")).toBool(true);
    // The text of the file goes through TimeStamp and the id is read back, so m_displayTimeZone
    // holds the zone in effect, not necessarily the text that was stored.
    TimeStamp::SetDisplayTimeZone(general.value(QLatin1String("displayTimeZone")).toString());
    m_displayTimeZone = TimeStamp::DisplayTimeZoneId();
    m_ytdlpPath = computeYtdlpPath();
    copyCaseFolder = general.value(QLatin1String("copy.case")).toString();
    copyAcquisitionFolder = general.value(QLatin1String("copy.acquisition")).toString();
    // The same test as in setDataFolder(), because the file can hold a path that never passed the
    // setter. A missing folder is replaced silently; a relative one such as "cases" is logged
    // first.
    const QString problem = dataFolderProblem(m_dataFolder);
    if (problem.isEmpty())
        return;
    if (!m_dataFolder.isEmpty())
        qWarning().noquote() << "Data folder of the settings file refused:" << m_dataFolder << "-"
                             << problem << "- the default is used";
    // Changed in memory only at this point; the file keeps the refused text until something calls
    // save().
    m_dataFolder = FileSystemUtil::AppDataDir;
}

// The choices in file order; the default agent and then `agent` in front
// when missing.
void Configuration::readBrowser(const QJsonObject &browser)
{
    // With agents [A, B] in the file, default D and current agent X, D is prepended first and X
    // after it, giving [X, D, A, B]. If X equals D or is already listed, nothing is added for it.
    // Missing keys read as an empty string, which is prepended like any other name.
    QStringList agents;
    for (const QJsonValue &agent : browser.value(QLatin1String("agents")).toArray())
        agents.append(agent.toString());
    qDebug() << "AGENTs" << agents;
    if (!agents.contains(m_defaultAgent))
        agents.prepend(m_defaultAgent);
    const QString agent = browser.value(QLatin1String("agent")).toString();
    if (!agents.contains(agent))
        agents.prepend(agent);
    m_agents.clear();
    for (const QString &agent : agents)
        m_agents.append(agent);
}

void Configuration::readResolution()
{
    const QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    if (!environment.contains(QStringLiteral("RESOLUTION")))
        return;
    const QString resolution = environment.value(QStringLiteral("RESOLUTION"));
    qDebug() << "RESOLUTION: " << resolution;
    m_isFullScreen = false;
    // "1920x1080" gives width 1920 and height 1080. A missing or non-numeric part becomes 0, since
    // value() returns an empty string past the end and toInt() returns 0 on failure. Without the
    // variable the defaults of the header remain.
    const QStringList fields = resolution.split(QLatin1Char('x'));
    m_width = fields.value(0).toInt();
    m_height = fields.value(1).toInt();
}

// Takes the first folder that is not empty: AppDataDir, the platform's local data location, then
// ".sablonet" in the home folder. A folder "/data/app" gives "/data/app/YT-DLP/yt-dlp". Nothing is
// created or checked on disk here.
QString Configuration::computeYtdlpPath()
{
    QString folder = FileSystemUtil::AppDataDir;
    if (folder.isEmpty())
        folder = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
    if (folder.isEmpty())
        folder = QDir::home().filePath(QStringLiteral(".sablonet"));
    return QDir(QDir(folder).filePath(QStringLiteral("YT-DLP"))).filePath(QStringLiteral("yt-dlp"));
}

// Shared path of the plain setters. An equal value ends early, which spares a rewrite of the file
// and stops a QML binding from looping. The save precedes the signal, so a listener that reads the
// file finds the new value.
template <typename T>
void Configuration::storeAndSave(T &field, const T &value, void (Configuration::*changed)())
{
    if (field == value)
        return;
    field = value;
    save();
    emit(this->*changed)();
}

void Configuration::setIsFullScreen(bool value)
{
    // No comparison and no save: the signal is sent on every call, and the flag lasts for this
    // run.
    m_isFullScreen = value;
    emit isFullScreenChanged();
}

void Configuration::setYtdlpPath(const QString &value)
{
    storeAndSave(m_ytdlpPath, value, &Configuration::ytdlpPathChanged);
}

void Configuration::setDataFolder(const QString &value)
{
    const QString problem = dataFolderProblem(value);
    if (!problem.isEmpty()) {
        qWarning().noquote() << "Data folder refused:" << value << "-" << problem;
        return;
    }
    storeAndSave(m_dataFolder, value, &Configuration::dataFolderChanged);
}

QString Configuration::dataFolderProblem(const QString &value) const
{
    // Trimming serves the blank test alone; the text is otherwise judged and stored as given.
    // Whether the folder exists is not checked.
    if (value.trimmed().isEmpty())
        return tr("Enter the full path of a folder");
    if (!QDir::isAbsolutePath(value))
        return tr("Not a full path: it would be read from the folder the program was started in");
    return {};
}

void Configuration::setDefaultAgent(const QString &value)
{
    storeAndSave(m_defaultAgent, value, &Configuration::defaultAgentChanged);
}

void Configuration::setDohServers(const QString &value)
{
    if (m_dohServers == value)
        return;
    m_dohServers = value;
    // Here the listeners run before the file is written, the reverse of storeAndSave(), so they
    // must take the value from the property and not from the file.
    emit dohServersChanged();
    save();
}

void Configuration::setDohType(int value)
{
    if (m_dohType == value)
        return;
    // save() does not write this value, so it starts at 0 again in the next run.
    m_dohType = value;
    emit dohTypeChanged();
}

void Configuration::setAgents(const QVariantList &value)
{
    if (m_agents == value)
        return;
    // Changes the list in memory only; save() writes the default agent but not the choices.
    m_agents = value;
    emit agentsChanged();
}

void Configuration::setAsk4Comment(bool value)
{
    storeAndSave(m_ask4Comment, value, &Configuration::ask4CommentChanged);
}

void Configuration::setLogEnabled(bool value)
{
    storeAndSave(m_logEnabled, value, &Configuration::logEnabledChanged);
}

void Configuration::setCustomReportLogoEnabled(bool value)
{
    storeAndSave(m_report.enabled, value, &Configuration::customReportLogoEnabledChanged);
}

void Configuration::setCustomReportLogo(const QString &path)
{
    // A file that cannot be read as an image gives an empty logo, so such a path clears the
    // current one. At the next load readGeneral() puts the program's logo in its place.
    storeAndSave(m_report.logo, logoOf(path), &Configuration::customReportLogoChanged);
}

void Configuration::setCustomReportTitle(const QString &value)
{
    storeAndSave(m_report.title, value, &Configuration::customReportTitleChanged);
}

void Configuration::setCustomReportSubtitle(const QString &value)
{
    storeAndSave(m_report.subtitle, value, &Configuration::customReportSubtitleChanged);
}

QString Configuration::language() const
{
    return SystemVars::GetInstance()->language;
}

// The code only: the locale follows at the next start.
void Configuration::setLanguage(const QString &value)
{
    // Must precede save(), which fetches the code through language() and so from SystemVars. There
    // is no comparison, so setting the same code again also saves and signals.
    SystemVars::GetInstance()->language = value;
    emit languageChanged();
    save();
}

QVariantList Configuration::contentLanguages() const
{
    return ContentLanguages::all();
}

void Configuration::setDisplayTimeZone(const QString &value)
{
    TimeStamp::SetDisplayTimeZone(value);
    // The comparison uses the id that TimeStamp reports after the change. A text that leaves the
    // zone as it was therefore causes neither a signal nor a save.
    const QString zone = TimeStamp::DisplayTimeZoneId();
    if (zone == m_displayTimeZone)
        return;
    m_displayTimeZone = zone;
    emit displayTimeZoneChanged();
    save();
}

void Configuration::setTimestampAuthorityUrl(const QString &value)
{
    // A copy is edited so that the CA file travels along unchanged and a refused address leaves
    // the stored authority untouched. Refusal is silent here; timestampAuthorityUrlProblem() is
    // the way to get the reason.
    TimestampAuthority authority = m_timestampAuthority;
    authority.url = value.trimmed();
    if (TimestampAuthority::urlProblem(authority.url).isEmpty())
        storeTimestampAuthority(authority);
}

void Configuration::setTimestampAuthorityCaFile(const QString &value)
{
    TimestampAuthority authority = m_timestampAuthority;
    authority.caFile = value.trimmed();
    if (TimestampAuthority::caFileProblem(authority.caFile).isEmpty())
        storeTimestampAuthority(authority);
}

// Common end of both setters, which have already validated the part they changed. One signal
// serves both properties, so each is re-read when either changes.
void Configuration::storeTimestampAuthority(const TimestampAuthority &authority)
{
    if (authority.url == m_timestampAuthority.url
        && authority.caFile == m_timestampAuthority.caFile)
        return;
    m_timestampAuthority = authority;
    m_timestampAuthority.apply();
    save();
    emit timestampAuthorityChanged();
}

QString Configuration::timestampAuthorityUrlProblem(const QString &value) const
{
    return TimestampAuthority::urlProblem(value);
}

QString Configuration::timestampAuthorityCaFileProblem(const QString &value) const
{
    return TimestampAuthority::caFileProblem(value);
}

QVariantList Configuration::displayTimeZones() const
{
    return DisplayTimeZones::build(m_displayTimeZone);
}

QString Configuration::formatDisplayTime(const QDateTime &dateTime) const
{
    return TimeStamp::ForGUIClock(dateTime);
}

QString Configuration::logoOf(const QString &path)
{
    // A URL's local path: cutting "file:///" would leave a relative path here.
    const QString file = path.startsWith(QLatin1String("file:")) ? QUrl(path).toLocalFile() : path;
    const QByteArray bytes = FileSystemUtil::readFile(file);
    // The format is recognised from the bytes, not from the file name. An unreadable or empty file
    // ends up as a null image too, so both failures share the return below.
    const QImage image = QImage::fromData(bytes);
    if (image.isNull())
        return {};
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    // Base64 is pure ASCII, so the Latin-1 conversion loses nothing, and the picture can be stored
    // as a JSON string.
    return QString::fromLatin1(png.toBase64());
}

// Category 0 is the record behind the customReport properties, 1 the evidence report; any other
// number gives an empty map, and the setter ignores it.
QVariantMap Configuration::reportCustomization(int category) const
{
    if (category == 0)
        return reportCustomizationObject(m_report).toVariantMap();
    if (category == 1)
        return reportCustomizationObject(m_evidenceReport).toVariantMap();
    return {};
}

void Configuration::setReportCustomization(int category, const QVariantMap &values)
{
    if (category != 0 && category != 1)
        return;
    // The map replaces the whole record. Keys left out become false or empty: a map with just a
    // title also switches the customization off and clears logo and subtitle. The logo is taken as
    // it stands, without logoOf(), so it has to be Base64 already.
    const ReportCustomization record = parseReportCustomization(QJsonObject::fromVariantMap(values));
    // Compared in JSON form, which covers exactly the four fields that are stored.
    if (reportCustomizationObject(record) == reportCustomizationObject(category == 0 ? m_report : m_evidenceReport))
        return;
    if (category == 1) {
        m_evidenceReport = record;
        save();
        emit reportCustomizationChanged();
        return;
    }
    m_report = record;
    save();
    // One record backs four properties, so all four are announced, including those whose value
    // stayed the same.
    emit customReportLogoEnabledChanged();
    emit customReportLogoChanged();
    emit customReportTitleChanged();
    emit customReportSubtitleChanged();
    emit reportCustomizationChanged();
}

ReportCustomization Configuration::parseReportCustomization(const QJsonObject &object)
{
    ReportCustomization record;
    record.enabled = object.value(QLatin1String("enabled")).toBool(false);
    record.logo = object.value(QLatin1String("logo")).toString();
    record.title = object.value(QLatin1String("title")).toString();
    record.subtitle = object.value(QLatin1String("subtitle")).toString();
    return record;
}

// Counterpart of parseReportCustomization(): the key names of the two must stay equal, or a saved
// record would load with defaults.
QJsonObject Configuration::reportCustomizationObject(const ReportCustomization &record)
{
    return {{QStringLiteral("enabled"), record.enabled},
            {QStringLiteral("logo"), record.logo},
            {QStringLiteral("title"), record.title},
            {QStringLiteral("subtitle"), record.subtitle}};
}

void Configuration::save()
{
    // Starts from the root that rewrite() passes in, not from m_configuration, so keys changed in
    // the file since the load are kept. A new stored setting needs its key here and in the
    // matching reader.
    ConfigurationFile::rewrite([this](QJsonObject &root) {
        QJsonObject configuration = root.value(configurationKey).toObject();
        QJsonObject general = configuration.value(generalKey).toObject();
        general.insert(QStringLiteral("datafolder"), m_dataFolder);
        general.insert(QStringLiteral("doh"), m_dohServers);
        general.insert(QStringLiteral("customReportLogo"), m_report.logo);
        general.insert(QStringLiteral("customReportLogoEnabled"), m_report.enabled);
        general.insert(QStringLiteral("customReportSubtitle"), m_report.subtitle);
        general.insert(QStringLiteral("customReportTitle"), m_report.title);
        general.insert(QStringLiteral("evidenceReportCustomization"),
                       reportCustomizationObject(m_evidenceReport));
        general.insert(QStringLiteral("logEnabled"), m_logEnabled);
        general.insert(QStringLiteral("ask4comment"), m_ask4Comment);
        general.insert(QStringLiteral("language"), language());
        general.insert(QStringLiteral("displayTimeZone"), m_displayTimeZone);
        general.insert(QStringLiteral("ytdlp"), m_ytdlpPath);
        general.insert(TimestampAuthority::UrlKey, m_timestampAuthority.url);
        general.insert(TimestampAuthority::CaFileKey, m_timestampAuthority.caFile);
        QJsonObject browser = configuration.value(browserKey).toObject();
        browser.insert(QStringLiteral("defaultagent"), m_defaultAgent);
        // QJsonObject has value semantics: the objects edited above are copies, so they are put
        // back from the inside out. Without these inserts the edits would be lost.
        configuration.insert(generalKey, general);
        configuration.insert(browserKey, browser);
        root.insert(configurationKey, configuration);
    });
}

void Configuration::loadProxy()
{
    // Reads the snapshot of the load, so later changes of the file are not seen. The reset drops
    // the reference held here; a pointer obtained from proxy() earlier must not be used
    // afterwards. Before the first call proxy() is null.
    m_proxy.reset(new Proxy(objectAt(m_configuration, QStringLiteral("proxy"))));
}

void Configuration::reloadAsk4Comment()
{
    // Reads the file again to pick up a value written elsewhere. An absent key means true, as in
    // readGeneral(). Nothing is saved, since the value came from the file.
    const bool value = objectAt(readConfigurationObject(), generalKey)
                           .value(QLatin1String("ask4comment"))
                           .toBool(true);
    if (value == m_ask4Comment)
        return;
    m_ask4Comment = value;
    emit ask4CommentChanged();
}

bool Configuration::checkWireshark()
{
    const QString marker = configFolder + QDir::separator() + QStringLiteral("wireshark_dontshow");
    const bool exists = !tsharkPath.isEmpty() && QFileInfo::exists(tsharkPath);
    // With the marker present the answer is still honest: a missing program returns false, just
    // without the box.
    if (exists || QFileInfo::exists(marker))
        return exists;
    QMessageBox box(QMessageBox::Critical, QString(),
                    tr("Wireshark is not found on your system. Network traffic will not be "
                       "dumped. Do you want to download Wireshark?"));
    QPushButton *yes = box.addButton(tr("Yes"), QMessageBox::YesRole);
    box.addButton(tr("No"), QMessageBox::NoRole);
    QPushButton *dontShow = box.addButton(tr("Dont Show this again"), QMessageBox::ResetRole);
    box.exec();
    if (box.clickedButton() == yes) {
        QDesktopServices::openUrl(QUrl(WiresharkDownloadUrl));
        // Queued for the event loop, because quit() has no effect before the main loop runs. The
        // caller therefore still gets its false before the program ends.
        QTimer::singleShot(0, qApp, &QCoreApplication::quit);
    } else if (box.clickedButton() == dontShow) {
        // The existence of this empty file is what counts. "No" writes nothing, so the question
        // returns at the next check.
        FileSystemUtil::writeToFile(marker, QString());
    }
    return false;
}

QJsonObject Configuration::readConfigurationObject()
{
    return ConfigurationFile::readConfigurationObject();
}

// Static and fed from the file, so it needs no Configuration object. A missing or non-text code
// becomes "en".
void Configuration::applyLanguageSetting()
{
    const QString code = objectAt(readConfigurationObject(), generalKey)
                             .value(QLatin1String("language"))
                             .toString(QStringLiteral("en"));
    SystemVars::GetInstance()->setLocale(code);
}
