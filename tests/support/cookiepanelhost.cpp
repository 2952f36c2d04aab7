/*
 * Ties two persistent browser profiles, a local cookie site and the cookie recorder together for
 * panel tests. start() must succeed before pages, reports or finalize() are used, since it opens
 * the site and makes the recorder. Events reach the recorder from pages that the web views load,
 * or from signals that the report methods emit on the recorder's own observers. What was written
 * is read back from the artifact through the sqlite3 program.
 */
#include "cookiepanelhost.h"

#include "traffic/timelines/cookietimelinerecorder.h"

#include "enginebridge/cookiechangeobserver.h"
#include "enginebridge/enginecookie.h"

#include "cookieartifactcheck.h"
#include "signalwait.h"
#include "sqlite3program.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QNetworkCookie>
#include <QQuickWebEngineProfile>

CookiePanelHost::CookiePanelHost()
{
    // The writer's full flush per record is not under test; on a RAM file system the
    // thousands of records of the row limit's cases take seconds, not minutes.
    const QFileInfo ram(QStringLiteral("/dev/shm"));
    m_dir = ram.isDir() && ram.isWritable()
                ? std::make_unique<QTemporaryDir>(QStringLiteral("/dev/shm/cookiepanel-XXXXXX"))
                : std::make_unique<QTemporaryDir>();
}

CookiePanelHost::~CookiePanelHost()
{
    // The recorder lets go of the profiles' observers before the profiles go.
    if (m_recorder)
        m_recorder->finalize();
    // Members go in reverse order of declaration, so the profiles are destroyed before the
    // directory holding their storage.
    m_recorder.reset();
}

std::unique_ptr<QQuickWebEngineProfile> CookiePanelHost::makeProfile(const QString &name) const
{
    auto profile = std::make_unique<QQuickWebEngineProfile>();
    profile->setStorageName(QStringLiteral("panel-") + name);
    // Off the record, a profile would keep its cookies in memory only.
    profile->setOffTheRecord(false);
    profile->setPersistentStoragePath(m_dir->filePath(name));
    // Without a cache, a page loaded again is fetched from the site again, with its Set-Cookie
    // lines.
    profile->setHttpCacheType(QQuickWebEngineProfile::NoCache);
    return profile;
}

bool CookiePanelHost::start()
{
    if (!m_dir->isValid() || !m_site.listen())
        return false;
    m_main = makeProfile(QStringLiteral("main"));
    m_split = makeProfile(QStringLiteral("split"));
    m_recorder = std::make_unique<CookieTimelineRecorder>(artifactPath(), nullptr, 2000);
    if (!m_recorder->attachProfile(m_main.get(), QStringLiteral("main"))
        || !m_recorder->attachProfile(m_split.get(), QStringLiteral("split")))
        return false;
    CookieTimelineRecorder *recorder = m_recorder.get();
    // Any status other than "pending" ends the wait, so true says that the first snapshot is over,
    // not how it went.
    return SignalWait::until(
        recorder, &CookieTimelineRecorder::snapshotStatusChanged,
        [recorder] { return recorder->snapshotStatus() != QLatin1String("pending"); }, 30000);
}

QObject *CookiePanelHost::recorder() const
{
    // Null before start(). The property is CONSTANT, so a QML binding is not evaluated again once
    // the recorder exists; start() has to come first.
    return m_recorder.get();
}

QObject *CookiePanelHost::mainProfile() const
{
    return m_main.get();
}

QObject *CookiePanelHost::splitProfile() const
{
    return m_split.get();
}

QString CookiePanelHost::artifactPath() const
{
    return m_dir->filePath(QStringLiteral("panel-Cookies.sqlite"));
}

QString CookiePanelHost::page(const QStringList &setCookieLines, const QString &script,
                              const QString &host)
{
    QList<QByteArray> lines;
    for (const QString &line : setCookieLines)
        lines.append(line.toUtf8());
    return m_site
        .page(lines, script.toUtf8(), "/", host.isEmpty() ? CookieTestSite::DefaultHost : host)
        .toString();
}

QString CookiePanelHost::cookieScript(const QStringList &assignments) const
{
    QList<QByteArray> bytes;
    for (const QString &assignment : assignments)
        bytes.append(assignment.toUtf8());
    return QString::fromUtf8(CookieTestSite::cookieScript(bytes));
}

int CookiePanelHost::artifactEventCount() const
{
    // Counts only semantic events, not records of another type; an answer that is no number counts
    // as 0.
    return sqlite3Value(artifactPath(),
                        QStringLiteral("SELECT COUNT(*) FROM timeline_records "
                                       "WHERE record_type = 'SEMANTIC_COOKIE_EVENT'"))
        .toInt();
}

QVariantMap CookiePanelHost::reviewMap(qint64 sequence) const
{
    const QList<QJsonObject> rows = CookieArtifactCheck::rows(
        artifactPath(), QStringLiteral("record_type = 'SEMANTIC_COOKIE_EVENT' AND sequence = %1")
                            .arg(sequence));
    // Two rows with the same sequence give the empty map as well; past this check first() is sure
    // to find a row.
    if (rows.size() != 1)
        return {};
    const QJsonObject &row = rows.first();
    const QJsonObject record = CookieArtifactCheck::records(rows).first();
    // The formatted text is written anew from the parsed record, so its spacing and key order can
    // differ from the stored evidence_json.
    return {
        {QStringLiteral("sequenceText"), QString::number(sequence)},
        {QStringLiteral("eventType"), row.value(QStringLiteral("event_type")).toString()},
        {QStringLiteral("profileId"), row.value(QStringLiteral("profile_id")).toString()},
        {QStringLiteral("observedAtUtc"), row.value(QStringLiteral("observed_at_utc")).toString()},
        {QStringLiteral("changeCause"),
         row.value(QStringLiteral("chromium_change_cause")).toString()},
        {QStringLiteral("detailAvailable"), true},
        {QStringLiteral("formattedEvidenceJson"),
         QString::fromUtf8(QJsonDocument(record).toJson(QJsonDocument::Indented))},
        {QStringLiteral("record"), record.toVariantMap()},
    };
}

bool CookiePanelHost::attachRefusedProfile()
{
    if (!m_refused)
        m_refused = makeProfile(QStringLiteral("refused"));
    return m_recorder->attachProfile(m_refused.get(), QStringLiteral("third"));
}

void CookiePanelHost::reportAddedCookies(int count, const QString &domain, const QString &prefix)
{
    // A count of 3 with prefix "c" reports c0, c1 and c2, each with the value v; 0 reports
    // nothing.
    for (int i = 0; i < count; ++i)
        reportCookieChange(QStringLiteral("main"), (prefix + QString::number(i)).toUtf8(), "v",
                           domain, CookieChangeObserver::INSERTED);
}

void CookiePanelHost::reportCookieChange(const QString &profileId, const QByteArray &name,
                                         const QByteArray &value, const QString &domain,
                                         int cause)
{
    // The observer is found by object name among the recorder's children,
    // "cookieChangeObserver:main" for the main profile. An id without an observer reports nothing.
    auto *observer = m_recorder->findChild<CookieChangeObserver *>(
        QStringLiteral("cookieChangeObserver:") + profileId);
    if (!observer)
        return;
    QNetworkCookie cookie(name, value);
    cookie.setDomain(domain);
    cookie.setPath(QStringLiteral("/"));
    const EngineCookie engineCookie = EngineCookie::fromNetworkCookie(cookie);
    CookieChangeObserver::CauseEvidence evidence;
    evidence.fidelity = CookieChangeObserver::CauseFidelity::Observed;
    evidence.basis = QStringLiteral("reported by the test as the bridge would");
    evidence.observedAtUtc = QDateTime::currentDateTimeUtc();
    // Starts from the cookie's own marks; the loop adds those of the cause's fidelity, which must
    // therefore be set before.
    evidence.marks = engineCookie.fidelityMarks();
    for (const EngineFidelity mark : CookieChangeObserver::causeMarks(evidence.fidelity))
        addEngineFidelity(evidence.marks, mark);
    // Emitting the observer's signal reaches whatever is connected to it, while the profile's
    // cookie store stays unchanged.
    emit observer->cookieChanged(engineCookie,
                                 CookieChangeObserver::CookieChangeCause(cause), evidence);
}

bool CookiePanelHost::finalize()
{
    // The recorder stays alive afterwards, and the destructor finalizes it again, so its
    // finalize() has to bear a second call.
    return m_recorder->finalize();
}
