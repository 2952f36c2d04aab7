/*
 * Builds a fixed set of cookie and certificate artifacts and opens review models on them. start()
 * runs the recorders, finalizes them, copies their artifacts into the folder under "family-kind"
 * names, changes some copies with SQL and keeps the digests of all the copies last. The models and
 * artifactsUnchanged() work on those copies, while cookieReviewMap() asks the first cookie
 * recorder. start() must therefore have succeeded before the other calls mean anything.
 */
#include "reviewpanelhost.h"

#include "review/models/cookiereviewmodel.h"
#include "review/models/tlscertificatereviewmodel.h"

#include "enginebridge/cookiechangeobserver.h"

#include "cookiepanelhost.h"
#include "reviewartifactcopy.h"
#include "tlspanelhost.h"

#include <QFile>

namespace {

using Cause = CookieChangeObserver::CookieChangeCause;

// The end of an UPDATE statement: it begins with a space so that it can be appended to the SET
// part, and limits the change to the one record of the given type with the highest sequence.
const QString Newest = QStringLiteral(
    " WHERE sequence = (SELECT MAX(sequence) FROM timeline_records WHERE record_type = '%1');");

QString newest(const QString &recordType)
{
    return QString(Newest).arg(recordType);
}

} // namespace

// Constructor and destructor are defined here because the unique_ptr members need the complete
// panel host types, which the header only declares.
ReviewPanelHost::ReviewPanelHost() = default;

ReviewPanelHost::~ReviewPanelHost() = default;

QString ReviewPanelHost::path(const QString &family, const QString &kind) const
{
    // Family "cookie" and kind "empty" give cookie-empty.sqlite in the folder.
    return m_folder.filePath(family + QLatin1Char('-') + kind + QStringLiteral(".sqlite"));
}

bool ReviewPanelHost::makeCopies(const QString &family, const QString &records,
                                 const QHash<QString, QString> &statements)
{
    // The hash has no fixed order, which does no harm because each copy is made from the same
    // records and not from another copy.
    for (auto copy = statements.cbegin(); copy != statements.cend(); ++copy) {
        if (!ReviewArtifactCopy::make(records, path(family, copy.key()), copy.value()))
            return false;
    }
    return true;
}

bool ReviewPanelHost::start()
{
    if (!m_folder.isValid())
        return false;
    m_cookies = std::make_unique<CookiePanelHost>();
    m_manyCookies = std::make_unique<CookiePanelHost>();
    m_certificates = std::make_unique<TlsPanelHost>();
    m_manyCertificates = std::make_unique<TlsPanelHost>();
    if (!m_cookies->start() || !m_manyCookies->start() || !m_certificates->start()
        || !m_manyCertificates->start())
        return false;
    const QString main = QStringLiteral("main");
    const QString split = QStringLiteral("split");
    // One cookie is inserted, overwritten, inserted with a new value and then explicitly removed,
    // so the same name shows up under several causes. The last two reports add another profile, a
    // domain in mixed case and a name that would look different if a view rendered it as markup.
    m_cookies->reportCookieChange(main, "session", "one", QStringLiteral("shop.test"), Cause::INSERTED);
    m_cookies->reportCookieChange(main, "session", "one", QStringLiteral("shop.test"), Cause::OVERWRITE);
    m_cookies->reportCookieChange(main, "session", "two", QStringLiteral("shop.test"), Cause::INSERTED);
    m_cookies->reportCookieChange(main, "session", "two", QStringLiteral("shop.test"), Cause::EXPLICIT);
    m_cookies->reportCookieChange(split, "pref", "dark", QStringLiteral("Mixed.Example"), Cause::INSERTED);
    m_cookies->reportCookieChange(main, "<b>x</b>", "y", QStringLiteral("markup.test"), Cause::INSERTED);
    m_manyCookies->reportAddedCookies(600, QStringLiteral("many.test"), QStringLiteral("c"));
    const QString a = QStringLiteral("https://a.localhost/");
    // The alpha certificate is observed twice at one host under two addresses; the other two
    // observations add a subdomain and a port other than the default.
    m_certificates->observe(main, a, QStringLiteral("alpha"));
    m_certificates->observe(main, a + QStringLiteral("again"), QStringLiteral("alpha"));
    m_certificates->observe(split, QStringLiteral("https://sub.a.localhost/"), QStringLiteral("sub"), true);
    m_certificates->observe(split, QStringLiteral("https://b.localhost:8443/"), QStringLiteral("beta"));
    m_manyCertificates->observeMany(600, main, QStringLiteral("https://b.localhost/"),
                                    QStringLiteral("beta"));
    // The recorders are finalized before their artifacts are copied below, so the copies are taken
    // from finished files.
    if (!m_cookies->finalize() || !m_manyCookies->finalize() || !m_certificates->finalize()
        || !m_manyCertificates->finalize())
        return false;

    const QString cookie = QStringLiteral("SEMANTIC_COOKIE_EVENT");
    const QString certificate = QStringLiteral("TLS_CERTIFICATE_OBSERVATION");
    // The chain stops at the first copy that fails. "records" and "many" are plain copies; the
    // others start from the small artifact. "damaged" changes only the user_version and leaves the
    // records alone, and "unreadable" stores '[1]', which is valid JSON but an array where an
    // object belongs. For cookies its statement ends in WHERE record_type =
    // 'SEMANTIC_COOKIE_EVENT'); so that records of other types are left as they are.
    const bool copied =
        ReviewArtifactCopy::make(m_cookies->artifactPath(), path(QStringLiteral("cookie"), QStringLiteral("records")))
        && ReviewArtifactCopy::make(m_manyCookies->artifactPath(), path(QStringLiteral("cookie"), QStringLiteral("many")))
        && makeCopies(QStringLiteral("cookie"), m_cookies->artifactPath(), {
               {QStringLiteral("empty"), QStringLiteral("DELETE FROM timeline_records WHERE record_type = '%1';").arg(cookie)},
               {QStringLiteral("damaged"), QStringLiteral("PRAGMA user_version = 2;")},
               {QStringLiteral("unreadable"), QStringLiteral("UPDATE timeline_records SET evidence_json = '[1]'") + newest(cookie)},
               {QStringLiteral("missingvalues"), QStringLiteral("UPDATE timeline_records SET cookie_name = NULL, cookie_name_base64 = NULL, cookie_domain = NULL") + newest(cookie)},
           })
        && ReviewArtifactCopy::make(m_certificates->artifactPath(), path(QStringLiteral("tls"), QStringLiteral("records")))
        && ReviewArtifactCopy::make(m_manyCertificates->artifactPath(), path(QStringLiteral("tls"), QStringLiteral("many")))
        && makeCopies(QStringLiteral("tls"), m_certificates->artifactPath(), {
               {QStringLiteral("empty"), QStringLiteral("DELETE FROM tls_certificates; DELETE FROM timeline_records WHERE record_type = '%1';").arg(certificate)},
               {QStringLiteral("damaged"), QStringLiteral("PRAGMA user_version = 2;")},
               {QStringLiteral("unreadable"), QStringLiteral("UPDATE timeline_records SET record_json = '[1]'") + newest(certificate)},
               {QStringLiteral("missingvalues"), QStringLiteral("UPDATE timeline_records SET leaf_subject = NULL, port = 0, profile_id = NULL") + newest(certificate)},
           });
    if (!copied)
        return false;
    QStringList artifacts;
    // Two families of six kinds give twelve paths. A kind added to the copies above must be added
    // here too, or its file goes unwatched.
    for (const QString &family : {QStringLiteral("cookie"), QStringLiteral("tls")}) {
        for (const QString &kind : {QStringLiteral("records"), QStringLiteral("many"), QStringLiteral("empty"),
                                    QStringLiteral("damaged"), QStringLiteral("unreadable"),
                                    QStringLiteral("missingvalues")})
            artifacts.append(path(family, kind));
    }
    // Taken after the SQL has run, so the changed copies count as the originals from here on.
    m_folder.keepDigests(artifacts);
    return true;
}

QObject *ReviewPanelHost::cookieModel(const QString &kind)
{
    // The kind is not checked: "missing" works because it names a path where no file was made. The
    // parent also keeps a QML engine from taking ownership of the returned model.
    return new CookieReviewModel(path(QStringLiteral("cookie"), kind), this);
}

QObject *ReviewPanelHost::tlsModel(const QString &kind)
{
    // As with cookieModel, each call makes another model, which lives until the host is destroyed
    // unless it is deleted sooner.
    return new TlsCertificateReviewModel(path(QStringLiteral("tls"), kind), this);
}

QVariantMap ReviewPanelHost::cookieReviewMap(qint64 sequence) const
{
    return m_cookies->reviewMap(sequence);
}

bool ReviewPanelHost::artifactsUnchanged() const
{
    // Without the first condition, a host whose start() failed early would have nothing to compare
    // and could pass as unchanged.
    return m_folder.keepsDigests() && m_folder.changedOriginals().isEmpty();
}
