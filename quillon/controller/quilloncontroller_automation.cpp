#include "controller/quilloncontroller.h"

#include "cases/tables/tablemodel.h"

#include "foundation/filesystemutil.h"

#include <QDebug>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QJsonValue>

namespace {

// A value of another JSON type counts as missing.
bool flag(const QJsonObject &settings, const char *key, bool fallback = false)
{
    const QJsonValue value = settings.value(QLatin1String(key));
    return value.isBool() ? value.toBool() : fallback;
}

QString text(const QJsonObject &settings, const char *key)
{
    const QJsonValue value = settings.value(QLatin1String(key));
    return value.isString() ? value.toString() : QString();
}

// Only a whole number: 2.5 is no integer.
int integer(const QJsonObject &settings, const char *key)
{
    const QJsonValue value = settings.value(QLatin1String(key));
    const double number = value.toDouble();
    return value.isDouble() && number == double(int(number)) ? int(number) : 0;
}

void applySettings(const QJsonObject &settings, Acquisition &acquisition, Case &item)
{
    acquisition.setDoOnlineReports(flag(settings, "saveEachEvidenceReportOnline"));
    acquisition.setDoVideoRecording(flag(settings, "videoRecording"));
    acquisition.setDoNetworkTraffic(flag(settings, "networkTraffic"));
    acquisition.setDoApplicationNetworkHar(flag(settings, "applicationNetworkHar"));
    acquisition.setDoChromiumNetLog(flag(settings, "chromiumNetLog"));
    acquisition.setDoRealtimeEvidenceTimestamp(flag(settings, "realtimeEvidenceTimestamp", true));
    acquisition.setUserAgent(text(settings, "browserUserAgent"));
    item.setDumpImages(flag(settings, "dumpImages"));
    acquisition.setDoAutomaticTests(flag(settings, "automaticTests"));
    acquisition.setDoWhois(flag(settings, "fetch_whois"));
    acquisition.setDoRR(flag(settings, "deep_collection"));
    acquisition.setDoDeepCookiesCollection(flag(settings, "deep_cookies_collection"));
    acquisition.setCookieConsentAction(integer(settings, "cookie_consent_action"));
    acquisition.setDoSysInfo(flag(settings, "save_sysinfo"));
    acquisition.setDoCertificates(flag(settings, "save_certificates"));
    acquisition.setContentLanguage(text(settings, "content_language"));
}

// The settings of the file; an empty object, with a warning naming the file
// and what is wrong with it, when it cannot be used.
QJsonObject readSettingsFile(const QString &path)
{
    QString problem;
    QJsonObject settings;
    if (!QFileInfo(path).isFile()) {
        problem = QStringLiteral("no such file");
    } else {
        QJsonParseError error;
        const QJsonDocument document =
            QJsonDocument::fromJson(FileSystemUtil::readFile(path), &error);
        if (error.error != QJsonParseError::NoError)
            problem = error.errorString();
        else if (!document.isObject())
            problem = QStringLiteral("not a JSON object");
        else
            settings = document.object();
    }
    if (!problem.isEmpty()) {
        qWarning().noquote() << QStringLiteral("Automation settings file %1 unusable (%2); the "
                                               "acquisition takes the fallback values")
                                    .arg(path, problem);
    }
    return settings;
}

} // namespace

void QuillonController::startAutomation()
{
    auditAction(QStringLiteral("startAutomation"));
    setStatus(tr("Taking Acquisition"));
    callWindow("openSpinner");
    // An automated run leaves its mark in the log the investigator keeps.
    qInfo() << "Automated acquisition started";
    qDebug() << m_services.session->userEmail();
    Case *item = addAutomationCase();
    if (!item)
        return;
    auto *acquisition = new Acquisition(item);
    acquisition->setInvestigator(m_services.session->userName());
    acquisition->setUid(m_services.session->acquisitionId());
    QJsonObject settings;
    if (m_services.session->isKasm()) {
        settings = SessionInfo::getKasmConfig();
        acquisition->setComment(m_services.session->acquisitionComment());
        acquisition->setName(m_services.session->acquisitionName());
    } else {
        settings = readSettingsFile(m_automate);
        acquisition->setName(text(settings, "acquisitionName"));
        acquisition->setComment(text(settings, "comment"));
    }
    applySettings(settings, *acquisition, *item);
    startBrowser(QVariant::fromValue<QObject *>(acquisition), false);
}

// Added to the data folder and selected; null, said in the log, when the
// case could not be added.
Case *QuillonController::addAutomationCase()
{
    auto *item = new Case(this);
    item->setDescription(m_services.session->isKasm()
                             ? tr("Automatically created case by Sablonet Cloud")
                             : tr("Automatically created case by Sablonet"));
    item->setOwner(m_services.session->userEmail());
    addCase(QVariant::fromValue<QObject *>(item));
    const qsizetype row = m_tables.caseRows().indexOf(item);
    if (row < 0) {
        qWarning() << "startAutomation: the case could not be added";
        delete item;
        callWindow("closeSpinner");
        return nullptr;
    }
    // The main window's table selects the new row; without one it is done here.
    if (selectedCase() != item)
        caseChanged(int(row));
    qDebug() << "_selectedCase" << selectedCase();
    return item;
}
