#include "packaging/finalization/reportedpackages.h"

#include "database/evidence.h"
#include "foundation/filedigests.h"
#include "session/acquisition.h"
#include "session/fileinfo.h"
#include "session/hashinfo.h"

#include <QDebug>
#include <QSet>

namespace {

QStringList sorted(QStringList list)
{
    list.removeDuplicates();
    list.sort();
    return list;
}

// The digest the report prints beside the package name must be that of the
// file the validated package holds under that name.
bool shownDigestHeld(const Evidence &package, const QString &evidenceRoot)
{
    const FileInfo *archive = package.archive();
    const QString shown =
        archive && archive->hashInfo() ? archive->hashInfo()->sha2_256() : QString();
    if (shown.isEmpty())
        return true;
    const QString name = archive->fileName();
    if (!isPlainFileName(name)) {
        qCritical() << "Acquisition::Finalize refused a report listing an unsafe evidence "
                       "package name"
                    << package.uid() << name;
        return false;
    }
    const FileDigests::Result digests =
        FileDigests::ofFile(evidenceRoot + QLatin1Char('/') + name, FileDigests::Sha2_256);
    if (digests.ok && digests.sha2_256.compare(shown, Qt::CaseInsensitive) == 0)
        return true;
    qCritical() << "Acquisition::Finalize refused a report whose evidence list shows a SHA-256 "
                   "that the validated package does not hold"
                << package.uid() << name << shown;
    return false;
}

} // namespace

bool isPlainFileName(const QString &name)
{
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..")
           && !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\'))
           && !name.contains(QChar(0));
}

bool reportListMatchesPackages(Acquisition &acquisition, const QStringList &validatedUids,
                               const QString &evidenceRoot, bool extracted)
{
    QStringList listed;
    for (QObject *object : acquisition.evidencesArchive()) {
        const Evidence *package = qobject_cast<Evidence *>(object);
        if (!package) {
            qCritical() << "Acquisition::Finalize refused a report whose evidence list holds an "
                           "invalid record";
            return false;
        }
        if (extracted && !shownDigestHeld(*package, evidenceRoot))
            return false;
        listed << package->uid();
    }
    if (sorted(listed) == sorted(validatedUids))
        return true;
    qCritical().noquote() << "Acquisition::Finalize refused a report whose evidence list "
                             "disagrees with the validated evidence packages; listed:"
                          << sorted(listed).join(QStringLiteral(", ")) << "validated:"
                          << sorted(validatedUids).join(QStringLiteral(", "));
    return false;
}
