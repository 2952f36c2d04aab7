// The cookie and TLS certificate review models on large artifacts beside the sqlite3 program
// running the same statements on the same files:
//   bench_reviewmodels [rounds]   (default 5; the median of the rounds counts)
// The artifacts are written by the real recorders (100 cookie events, 100 certificate
// observations) and multiplied with sqlite3 to 200,000 records each, in a temporary folder.
// Timed: setFilters with a search text (the filtered count and the first page of 250 rows)
// and get of one record (the median of 200 calls). The baseline is the sqlite3 program
// running the model's statements with the same bound values on the same file, less the same
// process reading only the schema; statements shorter than 250 ms run as often as it takes
// in one process (at most 200 times) and count divided. The wall time of one sqlite3 process
// running them once, its start-up included, is printed beside it. Target: within 1.5 times
// the baseline. Exit code 0 when every ratio meets it.

#include "benchtools.h"
#include "sqlitebaseline.h"

#include "review/models/cookiereviewmodel.h"
#include "review/models/reviewjson.h"
#include "review/models/tlscertificatereviewmodel.h"

#include "cookiepanelhost.h"
#include "enginetestsupport.h"
#include "reviewartifactcopy.h"
#include "tlspanelhost.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <algorithm>
#include <functional>
#include <optional>

namespace {

constexpr int Records = 200000;
constexpr int Seeds = 100;
constexpr int GetRounds = 200;
constexpr double Target = 1.5;
const QString SchemaProbe = QStringLiteral("SELECT 1 FROM timeline_records LIMIT 0");

bool fail(const QString &why)
{
    out() << "failed: " << why << Qt::endl;
    return false;
}

bool report(const QString &what, double modelMs, const std::optional<Baseline> &baseline)
{
    if (!baseline)
        return fail(what + QStringLiteral(": the sqlite3 program failed"));
    const double ratio = modelMs / baseline->statementMs;
    out() << what << ": model " << QString::number(modelMs, 'f', 2) << " ms, sqlite3 "
          << QString::number(baseline->statementMs, 'f', 2) << " ms ("
          << QString::number(baseline->processMs, 'f', 1) << " ms as a process of its own), "
          << QString::number(ratio, 'f', 2) << "x"
          << (ratio <= Target ? "" : "  (over the target)") << Qt::endl;
    return ratio <= Target;
}

// The number the sqlite3 program counts with the statement; -1 when it failed.
int sqlite3Count(const QString &path, const Statements &count)
{
    const std::optional<QByteArray> output =
        sqlite3(path, count.parameters.join(QLatin1Char('\n')) + QLatin1Char('\n')
                          + count.statements.join(QStringLiteral(";\n")) + QLatin1Char(';'));
    bool ok = false;
    const int value = output ? output->trimmed().toInt(&ok) : 0;
    return ok ? value : -1;
}

// A search through the model's setFilters beside its count and page statements in sqlite3,
// then get of the first row beside its detail statement.
struct ModelBench
{
    QString name;
    QString path;
    std::function<void(const QString &)> setSearch;
    std::function<int()> filteredCount;
    std::function<QVariantMap()> getFirst;
    QString condition; // the model's filter condition for a search alone
    QString page;      // its page statement, %1 the condition
    QString detail;    // its detail statement, run id and sequence bound as ?1 and ?2
    QString sequenceKey;
    QString jsonKey; // the stored record text in get's result

    bool run(int rounds, const QString &search) const
    {
        const bool searchMet = timeSearch(rounds, search);
        return timeGet(rounds) && searchMet;
    }

    bool timeSearch(int rounds, const QString &search) const
    {
        const QString parameter = QStringLiteral(".parameter set :search_filter '%1'").arg(search);
        const QString count = QStringLiteral("SELECT COUNT(*) FROM timeline_records WHERE ")
                              + condition;
        const double filterMs = medianMs(
            rounds, [&] { setSearch(QString()); }, [&] { setSearch(search); });
        const int expected = sqlite3Count(path, {{parameter}, {count}});
        if (filteredCount() != expected || expected <= 0)
            return fail(QStringLiteral("%1: the model counts %2 matches, sqlite3 %3")
                            .arg(name)
                            .arg(filteredCount())
                            .arg(expected));
        out() << name << " search '" << search << "': " << expected << " matches" << Qt::endl;
        return report(name + QStringLiteral(" setFilters (count and first page)"), filterMs,
                      sqlite3Baseline(rounds, path, {{parameter}, {count, page.arg(condition)}},
                                      SchemaProbe));
    }

    bool timeGet(int rounds) const
    {
        const QVariantMap first = getFirst();
        if (!first.value(QStringLiteral("detailAvailable")).toBool())
            return fail(name + QStringLiteral(" get: ")
                        + first.value(QStringLiteral("detailError")).toString());
        const double getMs = medianMs(
            GetRounds, [] {}, [&] { getFirst(); });
        const Statements get{
            {QStringLiteral(".parameter set ?1 '%1'")
                 .arg(first.value(QStringLiteral("runId")).toString()),
             QStringLiteral(".parameter set ?2 %1").arg(first.value(sequenceKey).toString())},
            {detail}};
        const std::optional<Baseline> getBaseline =
            sqlite3Baseline(rounds, path, get, SchemaProbe);
        const bool met = report(name + QStringLiteral(" get"), getMs, getBaseline);
        // What get does beyond the statement: the record parsed, indented and converted.
        const QString text = first.value(jsonKey).toString();
        qsizetype keys = 0;
        const double jsonMs = medianMs(
            GetRounds, [] {},
            [&] { keys += ReviewJsonRecord::parse(text).object.toVariantMap().size(); });
        out() << "  of which the record of " << text.toUtf8().size() << " bytes parsed, indented "
              << "and converted: " << QString::number(jsonMs, 'f', 2) << " ms; the rest "
              << QString::number(getMs - jsonMs, 'f', 2) << " ms"
              << (getBaseline ? QStringLiteral(", %1x").arg(
                      QString::number((getMs - jsonMs) / getBaseline->statementMs, 'f', 2))
                              : QString())
              << (keys > 0 ? "" : " (no keys)") << Qt::endl;
        return met;
    }
};

// The artifacts of 100 records each as the recorders write them, multiplied to `Records`.
bool writeArtifacts(const QString &cookiePath, const QString &tlsPath)
{
    CookiePanelHost cookies;
    TlsPanelHost certificates;
    if (!cookies.start() || !certificates.start())
        return fail(QStringLiteral("the recorders did not start"));
    cookies.reportAddedCookies(Seeds, QStringLiteral("bench.test"), QStringLiteral("seed"));
    certificates.observeMany(Seeds, QStringLiteral("main"), QStringLiteral("https://b.localhost/"),
                             QStringLiteral("beta"));
    if (!cookies.finalize() || !certificates.finalize())
        return fail(QStringLiteral("the recorders did not seal their artifacts"));
    if (!ReviewArtifactCopy::make(cookies.artifactPath(), cookiePath)
        || !ReviewArtifactCopy::make(certificates.artifactPath(), tlsPath)
        || !multiplyTimelineRecords(cookiePath, QStringLiteral("SEMANTIC_COOKIE_EVENT"),
                                    Records / Seeds - 1)
        || !multiplyTimelineRecords(tlsPath, QStringLiteral("TLS_CERTIFICATE_OBSERVATION"),
                                    Records / Seeds - 1))
        return fail(QStringLiteral("the artifacts could not be multiplied"));
    return true;
}

const QString CookieSearch = QStringLiteral(
    "record_type = 'SEMANTIC_COOKIE_EVENT' AND INSTR(LOWER(CAST(sequence AS TEXT) || ' ' || "
    "COALESCE(observed_at_utc, '') || ' ' || COALESCE(profile_id, '') || ' ' || "
    "COALESCE(event_type, '') || ' ' || COALESCE(chromium_change_cause, '') || ' ' || "
    "COALESCE(cookie_domain, '') || ' ' || COALESCE(cookie_path, '') || ' ' || "
    "COALESCE(cookie_name, '') || ' ' || COALESCE(cookie_name_base64, '') || ' ' || "
    "COALESCE(cookie_value, '') || ' ' || COALESCE(cookie_value_base64, '')), "
    "LOWER(:search_filter)) > 0");
const QString CookiePage = QStringLiteral(
    "SELECT run_id, sequence, observed_at_utc, COALESCE(cookie_domain, ''), "
    "CASE WHEN cookie_name IS NOT NULL THEN cookie_name WHEN cookie_name_base64 IS NOT NULL "
    "THEN 'base64:' || cookie_name_base64 ELSE '' END, COALESCE(event_type, ''), "
    "COALESCE(profile_id, ''), COALESCE(chromium_change_cause, ''), COALESCE(cookie_path, '') "
    "FROM timeline_records WHERE %1 ORDER BY observed_at_utc DESC, run_id COLLATE BINARY ASC, "
    "sequence DESC LIMIT 250");
const QString CookieDetail = QStringLiteral(
    "SELECT evidence_json FROM timeline_records WHERE record_type = 'SEMANTIC_COOKIE_EVENT' "
    "AND run_id = ? AND sequence = ? LIMIT 2");

const QString TlsSearch = QStringLiteral(
    "record_type='TLS_CERTIFICATE_OBSERVATION' AND INSTR(LOWER(CAST(sequence AS TEXT)||' '||"
    "COALESCE(observed_at_utc,'')||' '||COALESCE(profile_id,'')||' '||COALESCE(event_type,'')||' '||"
    "COALESCE(url,'')||' '||COALESCE(host,'')||' '||CAST(COALESCE(port,-1) AS TEXT)||' '||"
    "COALESCE(terminal_status,'')||' '||COALESCE(tls_protocol,'')||' '||COALESCE(leaf_subject,'')||' '||"
    "COALESCE(leaf_issuer,'')||' '||COALESCE(leaf_sha256,'')||' '||COALESCE(verified_chain_sha256,'')||' '||"
    "COALESCE(received_chain_sha256,'')), LOWER(:search_filter))>0");
const QString TlsPage = QStringLiteral(
    "SELECT run_id, sequence, COALESCE(event_type,''), COALESCE(profile_id,''), observed_at_utc, "
    "COALESCE(url,''), COALESCE(host,''), COALESCE(port,-1), COALESCE(tls_protocol,''), "
    "COALESCE(leaf_subject,''), COALESCE(leaf_issuer,''), COALESCE(leaf_sha256,''), "
    "COALESCE(valid_from_utc,''), COALESCE(valid_to_utc,''), COALESCE(chain_length,0), "
    "COALESCE(certificate_status,0), COALESCE(certificate_has_error,0) FROM timeline_records "
    "WHERE %1 ORDER BY observed_at_utc DESC, run_id COLLATE BINARY ASC, sequence DESC LIMIT 250");
const QString TlsDetail =
    QStringLiteral("SELECT record_json FROM timeline_records WHERE run_id=? AND sequence=?");

} // namespace

int main(int argc, char *argv[])
{
    EngineTestSupport::prepare();
    const auto app = EngineTestSupport::createApplication(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    const int given = arguments.value(1).toInt();
    const int rounds = given > 0 ? given : 5;
    QTemporaryDir folder;
    const QString cookiePath = folder.filePath(QStringLiteral("cookies.sqlite"));
    const QString tlsPath = folder.filePath(QStringLiteral("certificates.sqlite"));
    if (!folder.isValid() || !writeArtifacts(cookiePath, tlsPath))
        return 1;

    CookieReviewModel cookies(cookiePath);
    TlsCertificateReviewModel certificates(tlsPath);
    if (cookies.totalCount() != Records || certificates.totalCount() != Records) {
        fail(QStringLiteral("the models hold %1 and %2 records")
                 .arg(cookies.totalCount())
                 .arg(certificates.totalCount()));
        return 1;
    }
    out() << "artifacts: " << Records << " cookie events, " << Records << " observations"
          << Qt::endl;
    // A cookie name of one event in each hundred; a sequence text of one copy in each 2,000
    // and a few more: the count scans every record, the page sorts the matches.
    const ModelBench cookieBench{
        QStringLiteral("cookie"),
        cookiePath,
        [&](const QString &search) { cookies.setFilters(search, {}, {}, {}); },
        [&] { return cookies.filteredTotalCount(); },
        [&] { return cookies.get(0); },
        CookieSearch,
        CookiePage,
        CookieDetail,
        QStringLiteral("sequenceText"),
        QStringLiteral("evidenceJson")};
    const ModelBench tlsBench{
        QStringLiteral("certificate"),
        tlsPath,
        [&](const QString &search) { certificates.setFilters(search, {}, {}, {}); },
        [&] { return certificates.filteredTotalCount(); },
        [&] { return certificates.get(0); },
        TlsSearch,
        TlsPage,
        TlsDetail,
        QStringLiteral("sequence"),
        QStringLiteral("recordJson")};
    const bool cookieMet = cookieBench.run(rounds, QStringLiteral("seed42"));
    const bool tlsMet = tlsBench.run(rounds, QStringLiteral("4200000"));
    return cookieMet && tlsMet ? 0 : 2;
}
