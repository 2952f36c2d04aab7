#include "database/responsedump/responsedump.h"

#include "database/capturedtraffic/requestresponserow.h"
#include "database/responsedump/responsescript.h"
#include "database/requestresponse.h"
#include "database/capturedtraffic/tablerequestresponse.h"
#include "foundation/filesystemutil.h"
#include "foundation/timestamp.h"
#include "alerts/alert.h"
#include "alerts/alerts.h"
#include "session/identifiers.h"
#include "workspace/regexentry.h"
#include "workspace/tableregex.h"
#include "workspace/tabledocumentsfts.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDebug>
#include <QException>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPdfDocument>
#include <QPdfSelection>
#include <QPointer>
#include <QThread>
#include <QtConcurrent>

#include <exception>

namespace {
const QString HtmlType = QStringLiteral("text/html");
const QString PdfType = QStringLiteral("application/pdf");
const QString ScriptErrorText = QStringLiteral("python finished with error");
}

struct ResponseDump::Snapshot
{
    QPointer<TableRequestResponse> table;
    QPointer<RequestResponse> exchange;
    QPointer<TableDocumentsFTS> fullText;
    QPointer<Alerts> alerts;
    RegexList regexes;
    bool hasRegexTable = false;
    QString dataFile;
    QString dumpFolder;
    QString uid;
    QString workspaceUid;
    QString resourceUid;
    QString resourceType;
    QString mimeType;
    QString method;
    QString lastModified;
    QString server;
    QString contentLanguage;
    QString contentType;
    QString etag;
    QString rawHeaders;
    QString url;
    qint64 requestTimeStamp = 0;
    QString remoteAddress;
    QString statusCode;
    QByteArray body;
    QString toolVersion;
    QString caseId;
};

QFuture<void> ResponseDump::start(TableRequestResponse *table, RequestResponse *exchange,
                                  const QString &dumpFolder, const QByteArray &body,
                                  TableRegex *regexTable, TableDocumentsFTS *fullText,
                                  const QString &toolVersion, const QString &caseId)
{
    if (!exchange)
        return QtFuture::makeReadyFuture();
    if (dumpFolder.isEmpty() || !Identifiers::isSafePathName(exchange->uid)) {
        qWarning() << "Response dump refused: no dump folder or an exchange uid that is"
                      " not a plain file name" << exchange->uid;
        return QtFuture::makeReadyFuture();
    }
    auto snapshot = std::make_shared<Snapshot>();
    snapshot->table = table;
    snapshot->exchange = exchange;
    snapshot->fullText = fullText;
    snapshot->alerts = table ? table->alerts() : nullptr;
    snapshot->regexes = regexSnapshot(regexTable);
    snapshot->hasRegexTable = regexTable != nullptr;
    snapshot->dataFile = RequestResponseRow::bodyFileName(dumpFolder, exchange);
    snapshot->dumpFolder = dumpFolder;
    snapshot->body = body;
    snapshot->toolVersion = toolVersion;
    snapshot->caseId = caseId;
    fillFromExchange(*snapshot, *exchange);
    std::shared_ptr<const Snapshot> carried = std::move(snapshot);
    return QtConcurrent::run([carried]() { ResponseDump(carried).run(); });
}

ResponseDump::RegexList ResponseDump::regexSnapshot(TableRegex *regexTable)
{
    RegexList result;
    if (!regexTable)
        return result;
    if (regexTable->thread() != QThread::currentThread()) {
        qWarning() << "Skipping response regex snapshot from a foreign thread";
        return result;
    }
    const QList<QVariant> entries = regexTable->regexEntries();
    for (const QVariant &value : entries) {
        const auto *entry = qobject_cast<RegexEntry *>(value.value<QObject *>());
        if (entry)
            result.append({entry->name(), entry->pattern()});
    }
    return result;
}

void ResponseDump::fillFromExchange(Snapshot &snapshot, const RequestResponse &exchange)
{
    snapshot.uid = exchange.uid;
    snapshot.workspaceUid = exchange.workspaceKey;
    snapshot.resourceUid = exchange.resourceKey;
    snapshot.resourceType = exchange.requestResourceType();
    snapshot.mimeType = exchange.responseMimeType();
    snapshot.method = exchange.requestMethod();
    snapshot.lastModified = exchange.getResponseHeader(QStringLiteral("last-modified:"));
    snapshot.server = exchange.getResponseHeader(QStringLiteral("server:"));
    snapshot.contentLanguage = exchange.getResponseHeader(QStringLiteral("content-language:"));
    snapshot.contentType = exchange.getResponseHeader(QStringLiteral("content-type:"));
    snapshot.etag = exchange.getResponseHeader(QStringLiteral("etag:"));
    snapshot.rawHeaders = exchange.responseRawHeaders();
    snapshot.url = exchange.requestUrl().toString();
    snapshot.requestTimeStamp = exchange.requestTimeStamp();
    snapshot.remoteAddress = exchange.remoteAddress().toString();
    snapshot.statusCode = exchange.statusCode();
}

bool ResponseDump::isDumpedMimeType(const QString &mimeType)
{
    static const QStringList exact = {
        HtmlType, QStringLiteral("application/x-javascript"),
        QStringLiteral("application/javascript"), PdfType, QStringLiteral("text/javascript")};
    return mimeType.startsWith(QStringLiteral("image/")) || exact.contains(mimeType);
}

QString ResponseDump::regexHits(const RegexList &regexes, const QString &text)
{
    return TableRegex::resultLines(regexes, text);
}

ResponseDump::ResponseDump(std::shared_ptr<const Snapshot> snapshot)
    : m_snapshot(std::move(snapshot))
{
}

void ResponseDump::run()
{
    try {
        runGuarded();
    } catch (const QException &e) {
        qWarning() << "Response dump failed with a Qt exception:" << e.what();
    } catch (const std::exception &e) {
        qWarning() << "Response dump failed:" << e.what();
    } catch (...) {
        qWarning() << "Response dump failed with an unknown error";
    }
}

void ResponseDump::runGuarded()
{
    const Snapshot &s = *m_snapshot;
    if (!s.table || !s.exchange || s.table->isStopped() || !isDumpedMimeType(s.mimeType))
        return;
    writeDataAndMeta();
    QByteArray workingText;
    if (!readWorkingText(workingText) || workingText.isEmpty())
        return;
    if (!gatherTexts(workingText))
        return;
    if (!QFileInfo::exists(ResponseScript::scriptPath()) || stopped())
        return;
    runScript();
}

bool ResponseDump::stopped() const
{
    const QPointer<TableRequestResponse> &table = m_snapshot->table;
    return table && table->isStopped();
}

QJsonObject ResponseDump::metadata() const
{
    const Snapshot &s = *m_snapshot;
    const QDateTime requestTime = QDateTime::fromMSecsSinceEpoch(s.requestTimeStamp, Qt::UTC);
    const QString md5 = QString::fromLatin1(
        QCryptographicHash::hash(s.body, QCryptographicHash::Md5).toHex());
    return QJsonObject{
        {QStringLiteral("unique_info_ID"), s.uid},
        {QStringLiteral("extracted_filename"), QFileInfo(s.dataFile).fileName()},
        {QStringLiteral("Workspace_ID"), s.workspaceUid},
        {QStringLiteral("Resource_ID"), s.resourceUid},
        {QStringLiteral("Resource_type"), s.resourceType},
        {QStringLiteral("Resource_Mimetype"), s.mimeType},
        {QStringLiteral("Filesize Kb"), double(s.body.size()) / 1024.0},
        {QStringLiteral("Method"), s.method},
        {QStringLiteral("last-modified"), s.lastModified},
        {QStringLiteral("Server"), s.server},
        {QStringLiteral("content-language"), s.contentLanguage},
        {QStringLiteral("content-type"), s.contentType},
        {QStringLiteral("etag"), s.etag},
        {QStringLiteral("Raw_Header"), s.rawHeaders},
        {QStringLiteral("full_url"), s.url},
        {QStringLiteral("original_filename"),
         QFileInfo(s.url.section(QLatin1Char('?'), 0, 0)).fileName()},
        {QStringLiteral("download_timestamp_epoc"), QJsonValue(s.requestTimeStamp)},
        {QStringLiteral("download_timestamp_utc"), TimeStamp::ForGUIUTC(requestTime, false)},
        {QStringLiteral("hash_MD5"), md5},
        {QStringLiteral("Tool_version"), s.toolVersion},
        {QStringLiteral("respone_remote_endpoint"), s.remoteAddress},
        {QStringLiteral("Case_ID"), s.caseId},
        {QStringLiteral("regex_results_file"), QFileInfo(regexFileName()).fileName()},
        {QStringLiteral("Status_Code"), s.statusCode}};
}

QString ResponseDump::regexFileName() const
{
    return m_snapshot->dataFile + QStringLiteral(".regex");
}

void ResponseDump::writeDataAndMeta()
{
    const Snapshot &s = *m_snapshot;
    FileSystemUtil::writeToBinFile(s.dataFile, s.body, false);
    m_metaText = QString::fromUtf8(QJsonDocument(metadata()).toJson(QJsonDocument::Indented));
    FileSystemUtil::writeToFile(s.dataFile + QStringLiteral(".meta"), m_metaText, false);
}

bool ResponseDump::readWorkingText(QByteArray &text) const
{
    const Snapshot &s = *m_snapshot;
    text = s.body;
    if (s.mimeType != PdfType)
        return true;
    QPdfDocument document;
    if (document.load(s.dataFile) != QPdfDocument::Error::None) {
        qCritical().noquote() << QStringLiteral("pdf cannot be read ") + s.dataFile;
        return true;
    }
    QString pages;
    for (int page = 0; page < document.pageCount(); ++page) {
        if (stopped())
            return false;
        pages += document.getAllText(page).text();
    }
    text = pages.toUtf8();
    return true;
}

// The regular-expression hits and, for HTML, the page text; false when the
// table stopped meanwhile.
bool ResponseDump::gatherTexts(const QByteArray &workingText)
{
    const Snapshot &s = *m_snapshot;
    const bool html = s.mimeType == HtmlType;
    if ((html || s.mimeType == PdfType) && s.hasRegexTable) {
        m_regexHtml = regexHits(s.regexes, QString::fromUtf8(workingText));
        FileSystemUtil::writeToFile(regexFileName(), m_regexHtml, false);
    }
    if (!html)
        return true;
    QPointer<TableRequestResponse> table = s.table;
    m_pageText = table ? table->parseText(workingText) : QString();
    if (stopped())
        return false;
    if (s.hasRegexTable)
        m_regexText = regexHits(s.regexes, m_pageText);
    return true;
}

void ResponseDump::runScript()
{
    const Snapshot &s = *m_snapshot;
    ResponseScript script(ResponseScript::scriptPath(), [this]() { return stopped(); });
    const QString metaPath = s.dumpFolder + QLatin1Char('/') + QFileInfo(s.dataFile).fileName()
                             + QStringLiteral(".meta");
    script.run(
        {metaPath, s.dumpFolder},
        [this](int exitCode, const QString &errorString, const QByteArray &standardError) {
            onScriptFinished(exitCode, errorString, standardError);
        },
        [this](const QString &errorString, const QByteArray &standardError) {
            onScriptError(errorString, standardError);
        });
}

void ResponseDump::onScriptFinished(int exitCode, const QString &errorString,
                                    const QByteArray &standardError)
{
    const QString result =
        exitCode != 0 ? QStringLiteral("%1\n%2\n%3").arg(ScriptErrorText, errorString,
                                                         QString::fromUtf8(standardError))
                      : readScriptAnswer();
    if (m_snapshot->mimeType == HtmlType)
        queueFullText(result);
}

void ResponseDump::onScriptError(const QString &errorString, const QByteArray &standardError)
{
    const QString errorOutput = QString::fromUtf8(standardError);
    qDebug().noquote() << ScriptErrorText << errorOutput;
    if (m_snapshot->mimeType == HtmlType)
        queueFullText(QStringLiteral("%1\n%2\n%3").arg(ScriptErrorText, errorString, errorOutput));
}

QString ResponseDump::readScriptAnswer() const
{
    const Snapshot &s = *m_snapshot;
    QString path = s.dataFile + QStringLiteral(".result");
    if (!QFileInfo::exists(path))
        path = s.dumpFolder + QLatin1Char('/') + s.uid + QStringLiteral(".empty.result");
    const QByteArray answer = FileSystemUtil::readFile(path);
    const QJsonObject object = QJsonDocument::fromJson(answer).object();
    const QString resultKey = QStringLiteral("result_content");
    if (!object.contains(resultKey))
        return QString::fromUtf8(answer);
    if (s.alerts && object.contains(QStringLiteral("alerts")))
        raiseAlerts(object.value(QStringLiteral("alerts")).toArray());
    return object.value(resultKey).toString();
}

void ResponseDump::raiseAlerts(const QJsonArray &alerts) const
{
    const QPointer<Alerts> target = m_snapshot->alerts;
    for (const QJsonValue &value : alerts) {
        const QJsonObject alert = value.toObject();
        if (!alert.value(QStringLiteral("show_alert")).toBool(false))
            continue;
        const QString stamp = TimeStamp::ForGUI(QDateTime::currentDateTimeUtc());
        const QString title = alert.value(QStringLiteral("alert_title")).toString();
        const QString content = alert.value(QStringLiteral("alert_content")).toString();
        if (!target)
            return;
        QMetaObject::invokeMethod(
            target.data(),
            [target, stamp, title, content]() {
                if (!target)
                    return;
                // The list keeps its alerts; the parent only ends their lives with it.
                auto *created = new Alert(stamp, QStringLiteral("alert"), content, title,
                                          target.data());
                target->add(created, title, content);
            },
            Qt::QueuedConnection);
    }
}

void ResponseDump::queueFullText(const QString &scriptContent) const
{
    const Snapshot &s = *m_snapshot;
    const QPointer<TableDocumentsFTS> target = s.fullText;
    if (!target)
        return;
    const QStringList texts = {s.uid, s.url, s.mimeType, QString::fromUtf8(s.body), m_pageText,
                               m_regexHtml, m_regexText, scriptContent, m_metaText};
    const qint64 stamp = s.requestTimeStamp;
    const bool posted = QMetaObject::invokeMethod(
        target.data(),
        [target, texts, stamp]() {
            if (target)
                target->add(texts[0], texts[1], texts[2], stamp, texts[3], texts[4], texts[5],
                            texts[6], texts[7], texts[8]);
        },
        Qt::QueuedConnection);
    if (!posted)
        qWarning() << "Unable to queue response full-text indexing";
}
