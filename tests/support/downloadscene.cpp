/*
 * Builds a capture session, loads one small page in its left view and records what happens when a
 * test clicks links there. The constructor connects two lambdas, one to the controller's busy
 * signal and one to the profile's download signal, and these fill the fields that the getters and
 * waitForReleases() read. A test registers a response with offer(), passes the URL it returns to
 * click(), and then waits. The remaining functions inspect what ended up on disk and in the
 * database.
 */
#include "downloadscene.h"

#include "controller/quillon.h"

#include "quillonfixture.h"
#include "sqlite3program.h"

#include "session/sessioninfo.h"
#include "session/storage.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QQuickWebEngineProfile>
#include <QRegularExpression>
#include <QtWebEngineQuick/private/qquickwebenginedownloadrequest_p.h>
#include <QtWebEngineQuick/private/qquickwebengineview_p.h>

namespace {

const QByteArray PageHtml = "<!DOCTYPE html><html><head><meta charset='utf-8'>"
                            "<title>Files</title></head><body><p>Files to take</p></body></html>";

CaptureSession::Options optionsWith(const QMap<QString, QString> &environment)
{
    CaptureSession::Options options;
    options.environment = environment;
    return options;
}

QString quoted(const QString &text)
{
    // Doubles single quotes for use inside an SQL string literal: O'Neil becomes O''Neil.
    return QString(text).replace(QLatin1Char('\''), QStringLiteral("''"));
}

} // namespace

DownloadScene::DownloadScene(const QMap<QString, QString> &environment)
    : m_session(optionsWith(environment))
{
    // With an invalid session nothing is loaded or connected and m_loaded stays false, so a test
    // checks isValid() before anything else.
    if (!m_session.isValid())
        return;
    m_pageUrl = m_session.servePage(QStringLiteral("/files.html"), PageHtml);
    m_loaded = m_session.load(m_session.left(), m_pageUrl);
    Quillon *controller = m_session.quillon();
    // m_context is declared after m_session and so is destroyed before it, which cuts both
    // connections before the session is torn down. Each return to idle counts as one release: two
    // downloads in turn leave m_releases at 2 and m_evidenceId at the second one's id.
    QObject::connect(controller, &Quillon::isBusyChanged, &m_context, [this, controller] {
        if (controller->isBusy())
            m_evidenceId = m_session.fixture().session()->evidenceId();
        else
            ++m_releases;
    });
    QObject::connect(m_session.left()->profile(), &QQuickWebEngineProfile::downloadRequested,
                     &m_context, [this](QQuickWebEngineDownloadRequest *request) {
                         if (!request->isSavePageDownload())
                             m_suggestedNames << request->suggestedFileName();
                     });
}

DownloadScene::~DownloadScene() = default;

bool DownloadScene::isValid() const
{
    return m_loaded;
}

CaptureSession &DownloadScene::session()
{
    return m_session;
}

Quillon *DownloadScene::quillon() const
{
    return m_session.quillon();
}

QUrl DownloadScene::pageUrl() const
{
    return m_pageUrl;
}

QUrl DownloadScene::offer(const QByteArray &path, const QByteArray &body, const QByteArray &name,
                          LocalHttpServer::Response response)
{
    // The body is overwritten, while the headers are appended to whatever the caller already put
    // in response.
    response.body = body;
    response.headers << qMakePair(QByteArray("Content-Type"),
                                  QByteArray("application/octet-stream"));
    response.headers << qMakePair(QByteArray("Content-Disposition"),
                                  name.isEmpty() ? QByteArray("attachment")
                                                 : "attachment; filename=\"" + name + "\"");
    m_session.pages().setResponse(path, response);
    return m_session.pageUrl(QString::fromUtf8(path));
}

void DownloadScene::click(const QUrl &url)
{
    const QString script = QStringLiteral(
        "(function () { var link = document.createElement('a'); link.href = '%1';"
        " document.body.appendChild(link); link.click(); })();");
    // The script runs asynchronously, so this returns before the click has had any effect; wait
    // for the result afterwards.
    m_session.left()->runJavaScript(script.arg(url.toString(QUrl::FullyEncoded)));
}

QString DownloadScene::evidenceId() const
{
    return m_evidenceId;
}

QStringList DownloadScene::suggestedNames() const
{
    return m_suggestedNames;
}

bool DownloadScene::waitForReleases(int count, int timeoutMs)
{
    // The count runs from construction, so a test that waited for 1 waits for 2 after its next
    // download. Each of the two waits gets the full timeoutMs, and the second is skipped when the
    // first fails.
    return CaptureSession::waitFor([this, count] { return m_releases >= count; }, timeoutMs)
           && m_session.waitUntilIdle(timeoutMs);
}

int DownloadScene::releases() const
{
    return m_releases;
}

QStringList DownloadScene::evidenceEntries(const QString &evidenceId) const
{
    // Matches every name that begins with the id, hidden and system entries included, so leftover
    // working files show up too.
    return QDir(m_session.evidenceDirectory())
        .entryList({evidenceId + QLatin1Char('*')},
                   QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

int DownloadScene::evidenceRows(const QString &evidenceId)
{
    return sqlite3Value(m_session.fixture().databasePath(),
                        QStringLiteral("SELECT count(*) FROM Evidence WHERE Evidence_ID = '%1';")
                            .arg(quoted(evidenceId)))
        .toInt();
}

QString DownloadScene::stemmedFileIn(const QString &folder)
{
    // Matches 20240131-101530123UTC.pdf at the top or in a subfolder. A prefix before the digits
    // or a second extension, as in .tar.gz, rules a name out.
    static const QRegularExpression stemmed(
        QStringLiteral("(^|/)[0-9]{8}-[0-9]{9}UTC(\\.[^./]+)?$"));
    const QStringList found = CaptureSession::filesBelow(folder).filter(stemmed);
    return found.size() == 1 ? folder + QLatin1Char('/') + found.constFirst() : QString();
}

QJsonObject DownloadScene::fileInformation(const QString &summaryPath)
{
    QFile file(summaryPath);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // Malformed JSON or a missing key gives an empty object, just as an unreadable file does.
    return QJsonDocument::fromJson(file.readAll())
        .object()
        .value(QStringLiteral("File information"))
        .toObject();
}

QByteArray DownloadScene::sha256Of(const QString &path)
{
    QFile file(path);
    QCryptographicHash hash(QCryptographicHash::Sha256);
    // A read that fails gives an empty array instead of the hash of a part; an empty file still
    // gives 64 hex digits.
    if (!file.open(QIODevice::ReadOnly) || !hash.addData(&file))
        return {};
    return hash.result().toHex();
}
