/*
 * Collects the WHOIS record, robots.txt and the sitemap one after another and stops at the first
 * failure. Each goes through collectArtifact, which has saveDomainArtifact put the file in place
 * by way of the acquisition's cache and then records that file as evidence. A failed save is
 * reported to the run where it happens, so the callers above only pass the false on.
 */
#include "domainartifactstages.h"

#include "evidence/recorder/finalizationrun.h"

#include "evidence/domainartifacts/domainartifactcache.h"
#include "evidence/domainartifacts/domainfetchers.h"
#include "evidence/domainartifacts/domainkey.h"
#include "process/startup/configuration.h"

#include "session/sessioninfo.h"
#include "session/storage.h"

#include <QCoreApplication>
#include <QDebug>

namespace {

// Looks texts up in the "AcquisitionEvidence" translation context; under another context name Qt
// would not find those translations and would show the source text.
QString tr(const char *text)
{
    return QCoreApplication::translate("AcquisitionEvidence", text);
}

// The page the artifacts describe: the split view's page for a right-side
// capture, without a "blob:" wrapper.
QString domainUrlOf(const FinalizationRun &run)
{
    const FinalizationContext &context = run.context();
    // The context holds the side as an int, hence the cast. A right-side capture with an empty
    // split URL falls back to the main URL.
    const bool right = context.captureSide == int(Enums::SideTypes::Right);
    return urlWithoutBlobPrefix(right && !context.texts.splitUrl.isEmpty()
                                    ? context.texts.splitUrl
                                    : context.texts.url);
}

QString outcomeOf(const DomainArtifactResult &result)
{
    // Reuse is tested first, so a result that is both reused and labelled is logged as "reused".
    if (result.reused)
        return QStringLiteral("reused");
    return result.labelled ? QStringLiteral("labelled") : QStringLiteral("fetched");
}

QString targetPath(const FinalizationRun &run, const QString &name)
{
    return run.storage()->EvidenceFullFilePath(name,
                                               Enums::SideTypes(run.context().captureSide));
}

// One artifact saved and recorded with its event.
bool collectArtifact(FinalizationRun &run, const QString &name, Enums::EvidenceType type,
                     const QString &description, const QString &label,
                     const DomainFetcher &fetcher)
{
    const QString path = targetPath(run, name);
    // The && keeps an unsaved file from being recorded. The cache gets the name with ".txt" added,
    // so "Whois" is cached as "Whois.txt", while the destination path is built from the bare name.
    return saveDomainArtifact(run, label, name + QStringLiteral(".txt"), path, fetcher)
           && run.recordEvidenceFile(path, type, description, label, nullptr, type);
}

bool collectWhois(FinalizationRun &run, const QString &domainUrl)
{
    // A lookup that is switched off counts as success, so robots.txt and the sitemap are still
    // collected.
    if (!run.configuration()->fetchWhois)
        return true;
    run.setBusyText(tr("WHOIS..."));
    const QString domain = whoisDomainOfUrl(domainUrl);
    const QString token = run.session()->token();
    // The fetcher holds its own copies of the domain and token and does not refer back to the run
    // or its session.
    const DomainFetcher fetcher = [domain, token] { return fetchWhoisRecord(domain, token); };
    if (!collectArtifact(run, QStringLiteral("Whois"), Enums::EvidenceType::WhoIs,
                         tr("WhoIs saved"), QStringLiteral("WHOIS"), fetcher))
        return false;
    run.logStageTime(QStringLiteral("WhoIs Time "));
    return true;
}

bool collectRobotsAndSitemap(FinalizationRun &run, const QString &domainUrl)
{
    run.setBusyText(tr("Robots..."));
    if (!collectArtifact(run, QStringLiteral("Robots"), Enums::EvidenceType::Robots,
                         tr("Robots saved"), QStringLiteral("robots"),
                         [domainUrl] { return fetchRobotsTxt(domainUrl); }))
        return false;
    run.setBusyText(tr("Sitemap..."));
    if (!collectArtifact(run, QStringLiteral("SiteMap"), Enums::EvidenceType::Sitemap,
                         tr("SiteMap saved"), QStringLiteral("sitemap"),
                         [domainUrl] { return fetchSitemapXml(domainUrl); }))
        return false;
    // One time entry covers both files; it is not written when either of them fails.
    run.logStageTime(QStringLiteral("Robots/Sitemap Time "));
    return true;
}

} // namespace

bool saveDomainArtifact(FinalizationRun &run, const QString &label,
                        const QString &artifactFileName, const QString &destinationPath,
                        const DomainFetcher &fetcher)
{
    // The key comes from the run's page, not from the fetcher. A caller's fetcher must therefore
    // fetch for that same page, or its content would be cached under another domain's key.
    const QString domainKey = domainKeyOfUrl(domainUrlOf(run));
    const DomainArtifactResult result =
        obtainDomainArtifact(run.storage()->AcquisitionDirecotry(), domainKey, artifactFileName,
                             destinationPath, fetcher);
    if (!result.ok) {
        reportDomainArtifactFailure(run, label, result.error);
        return false;
    }
    qInfo().noquote() << QStringLiteral("Domain artifact %1 %2 for %3 (%4)")
                             .arg(label, outcomeOf(result), domainKey, result.cachePath);
    return true;
}

void reportDomainArtifactFailure(FinalizationRun &run, const QString &label,
                                 const QString &error)
{
    // The message kept in the context carries the error itself, while the translated text given to
    // fail leaves it out. The two-argument arg call below fills both places in one pass, so a "%1"
    // or "%2" inside the label or error is not replaced.
    run.context().userMessage = tr("Domain information could not be saved: %1").arg(error);
    run.fail(QStringLiteral("Evidence finalization stopped because the %1 domain artifact could "
                            "not be saved: %2. Existing evidence artifacts were preserved.")
                 .arg(label, error),
             tr("Domain information could not be saved. Existing evidence artifacts were "
                "preserved."));
}

bool runDomainArtifactStages(FinalizationRun &run)
{
    // Worked out once, so the three fetches start from the same page.
    const QString domainUrl = domainUrlOf(run);
    return collectWhois(run, domainUrl) && collectRobotsAndSitemap(run, domainUrl);
}
