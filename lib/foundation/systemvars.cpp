#include "foundation/systemvars.h"

#include "foundation/filesystemutil.h"
#include "foundation/networkutil.h"
#include "foundation/util.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPixmap>
#include <QRegularExpression>

namespace {

// The domain names a host and a folder: anything else could redirect either.
// Anchored at the very end: "$" would also let a final line feed through.
bool isDomainName(const QString &domain)
{
    static const QRegularExpression pattern(QRegularExpression::anchoredPattern(
        QStringLiteral("[A-Za-z0-9-]+(\\.[A-Za-z0-9-]+)*")));
    return pattern.match(domain).hasMatch();
}

QString stringOf(const QJsonObject &document, const char *key)
{
    return document.value(QLatin1String(key)).toString();
}

} // namespace

SystemVars *SystemVars::GetInstance()
{
    // Created once and never destroyed: other deliverables keep the pointer.
    static SystemVars *const systemVars = new SystemVars();
    return systemVars;
}

SystemVars::SystemVars()
{
    readEnvironment();
}

SystemVars::~SystemVars() = default;

void SystemVars::setLocale(const QString &languageCode)
{
    static const QHash<QString, QLocale::Language> known = {
        {QStringLiteral("es"), QLocale::Spanish},    {QStringLiteral("ar"), QLocale::Arabic},
        {QStringLiteral("hi"), QLocale::Hindi},      {QStringLiteral("it"), QLocale::Italian},
        {QStringLiteral("de"), QLocale::German},     {QStringLiteral("ro"), QLocale::Romanian},
        {QStringLiteral("fr"), QLocale::French},     {QStringLiteral("pt"), QLocale::Portuguese},
        {QStringLiteral("zh"), QLocale::Chinese},    {QStringLiteral("lt"), QLocale::Lithuanian},
    };
    language = languageCode;
    const auto found = known.constFind(languageCode);
    if (found != known.constEnd())
        locale = QLocale(found.value(), QLocale::AnyScript, QLocale::AnyTerritory);
}

void SystemVars::readEnvironment()
{
    static const char cloudSessionVariable[] = "ZK_CLOUD_SESSION_ID";
    cloudSession = qEnvironmentVariableIsSet(cloudSessionVariable);
    if (cloudSession)
        cloudSessionId = qEnvironmentVariable(cloudSessionVariable);
}

bool SystemVars::Load(const QString &domain, Enums::AppTypes type, bool fromLocalFile)
{
    qDebug() << "loading appdata for domain" << domain;
    domainName = domain;
    if (!isDomainName(domain)) {
        qCritical() << "SystemVars::Load refused an invalid domain name" << domain;
        lastError = QCoreApplication::translate("SystemVars", "Domain %1 not found!").arg(domain);
        return false;
    }
    const QString path = localDocumentPath(type);
    QJsonObject document;
    const bool read = fromLocalFile ? readLocalDocument(domain, path, document)
                                    : downloadDocument(domain, path, document);
    if (!read)
        return false;
    applyDocument(document);
    appType = type;
    return true;
}

// The case manager keeps one copy; the other kinds keep one per domain.
QString SystemVars::localDocumentPath(Enums::AppTypes type) const
{
    if (type == Enums::AppTypes::Sablonet)
        return QDir(FileSystemUtil::UserDataDir).filePath(FileSystemUtil::DomainInfoFileName);
    return FileSystemUtil::getUserFileName(FileSystemUtil::DomainInfoFileName);
}

bool SystemVars::readLocalDocument(const QString &domain, const QString &path,
                                   QJsonObject &document)
{
    if (!QFileInfo::exists(path)) {
        lastError = QCoreApplication::translate("SystemVars", "Domain %1 not found!").arg(domain);
        return false;
    }
    qDebug() << "loading appdata from file" << path;
    document = QJsonDocument::fromJson(FileSystemUtil::readFile(path)).object();
    return true;
}

// Only a reply that is a JSON object counts and replaces the local copy.
bool SystemVars::downloadDocument(const QString &domain, const QString &path,
                                  QJsonObject &document)
{
    const QString url = QString(domainInfoUrlTemplate).replace(QLatin1String("%1"), domain);
    qDebug() << "loading appdata from cloud" << url;
    QNetworkReply::NetworkError error = QNetworkReply::NoError;
    const QByteArray body = NetworkUtil::GetResponse(url, error, domainInfoTimeoutMs);
    if (error != QNetworkReply::NoError) {
        lastError = QCoreApplication::translate(
                        "SystemVars",
                        "Domain %1 not found, please check internet connection! (error: %2)")
                        .arg(domain, NetworkUtil::errorName(error));
        return false;
    }
    QJsonParseError parseError;
    const QJsonDocument parsed = QJsonDocument::fromJson(body, &parseError);
    if (parseError.error != QJsonParseError::NoError || !parsed.isObject()) {
        const QString reason = parseError.error != QJsonParseError::NoError
                                   ? parseError.errorString()
                                   : QStringLiteral("not a JSON object");
        qCritical() << "SystemVars::Load invalid start-up document from" << url << reason;
        lastError =
            QCoreApplication::translate(
                "SystemVars", "Domain %1 sent an invalid configuration document! (error: %2)")
                .arg(domain, reason);
        return false;
    }
    document = parsed.object();
    QDir().mkpath(QFileInfo(path).absolutePath());
    // The document is loaded even when its copy cannot be kept.
    if (!Util::saveJson(path, QJsonDocument(document)))
        qWarning() << "SystemVars::Load could not keep the local copy" << path;
    return true;
}

void SystemVars::applyDocument(const QJsonObject &document)
{
    readIcon(appLogo, stringOf(document, "app_logo"));
    readIcon(appLogoBigWhite, stringOf(document, "app_logo_big_white"));
    readIcon(appLogoBigDark, stringOf(document, "app_logo_big_dark"));
    franchise = document.value(QLatin1String("franchise")).toBool();
    wwwPage = stringOf(document, "www_page");
    appTitle = stringOf(document, "app_title");
    myportalPage = stringOf(document, "myportal_page");
    content = stringOf(document, "content");
    newsPage = stringOf(document, "news_page");
    newsFeed = stringOf(document, "news_feed");
    supportEmail = stringOf(document, "support_email");
    telemetry = stringOf(document, "telemetry");
    supportPage = stringOf(document, "support_page");
    reports = stringOf(document, "reports");
    timestamp = stringOf(document, "timestamp");
    caseReportCreation = stringOf(document, "casereportcreation");
    whoisPage = stringOf(document, "whois_page");
    loadingIntro = stringOf(document, "loadingintro");
    guideAcqEndPage = stringOf(document, "guide_acqend_page");
    evidenceReportCreation = stringOf(document, "evidencereportcreation");
    for (const QJsonValue &service : document.value(QLatin1String("ip")).toArray())
        ipServices.append(service.toString());
}

QPixmap SystemVars::getQIcon() const
{
    const auto decoded = QByteArray::fromBase64Encoding(
        appLogo.data.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    QPixmap pixmap;
    if (decoded && !decoded.decoded.isEmpty())
        pixmap.loadFromData(decoded.decoded);
    return pixmap;
}

void SystemVars::readIcon(LogosEntryStruct &entry, const QString &text)
{
    if (!text.contains(QLatin1Char(','))) {
        entry.header = QStringLiteral("data:image/svg+xml;base64,");
        entry.data = text;
        return;
    }
    const QStringList parts = text.split(QLatin1Char(','));
    entry.header = parts.at(0) + QLatin1Char(',');
    entry.data = parts.at(1);
}
