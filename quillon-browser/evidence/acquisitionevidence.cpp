/*
 * Refuses each request to finalise or save evidence by logging a warning and returning false, with
 * the arguments unread. The one thing it holds is the set of social metadata rules, loaded while
 * the object is constructed and handed out by value afterwards. Baselines are dropped when stored,
 * so a lookup gives null whatever was stored before.
 */
#include "acquisitionevidence.h"

#include "socialcapture/loadsocialmetadatarules.h"

#include "foundation/filesystemutil.h"
#include "rulepackage/zipextraction.h"

#include <QCoreApplication>
#include <QDebug>
#include <QImage>

namespace {
// Only logs, so a caller that reports success or failure must still return false itself.
void refuse(const char *what)
{
    qWarning().noquote() << what << "is not available in this build";
}

// The run's rule package: the cache of updates in the application data, the
// seed installed beside the program.
SocialMetadataRules loadRules()
{
    const QString folder = QStringLiteral("/social-metadata");
    // applicationDirPath needs the application object, so no AcquisitionEvidence may be
    // constructed before that exists.
    return loadSocialMetadataRules({FileSystemUtil::AppDataDir + folder,
                                    FileSystemUtil::InstallDataDir + folder,
                                    sevenZipLibraryPath(QCoreApplication::applicationDirPath())});
}

} // namespace

// The social information model inspects pages without an evidence recorder,
// so the rules are selected even in this build.
AcquisitionEvidence::AcquisitionEvidence(Quillon *)
    : m_socialMetadataRules(loadRules())
{
    // Logged once per object; the rules are already loaded by then, since the initialiser list
    // runs before the body.
    refuse("Evidence finalisation");
}

AcquisitionEvidence::~AcquisitionEvidence() = default;

bool AcquisitionEvidence::FinalizeEvidence(const QString &, const QString &, const QString &,
                                           const QString &, const QString &, const QString &,
                                           const Enums::EvidenceType &)
{
    refuse("Evidence finalisation");
    return false;
}

// No baseline is kept: nothing could finalise it.
QSharedPointer<const EvidenceBaseline> AcquisitionEvidence::GetEvidenceBaseline(const QString &) const
{
    return {};
}

// The shared pointer is taken by value and let go, so a baseline nobody else holds is destroyed by
// this call.
void AcquisitionEvidence::StoreEvidenceBaseline(QSharedPointer<const EvidenceBaseline>) {}

void AcquisitionEvidence::RemoveEvidenceBaseline(const QString &) {}

bool AcquisitionEvidence::SaveScreenshot(QImage &, const QString &, const QString &,
                                         const QString &, const QString &, const QString &,
                                         const QString &, const Enums::EvidenceType &,
                                         const int &, const bool &)
{
    refuse("Saving an evidence image");
    return false;
}

bool AcquisitionEvidence::SaveMailScreenshot(const QString &, const QString &, int, int, bool)
{
    refuse("Saving a mail screenshot");
    return false;
}

bool AcquisitionEvidence::SaveMobileScreenshot(const QString &, const QString &, int, int, bool)
{
    refuse("Saving a mobile screenshot");
    return false;
}

SocialMetadataRules AcquisitionEvidence::socialMetadataRules() const
{
    return m_socialMetadataRules;
}
