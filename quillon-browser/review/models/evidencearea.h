#pragma once

#include "review/models/reviewpaths.h"

#include <QSet>
#include <QString>

// The part of an unpacked acquisition folder that belongs to one evidence: its
// folder "Evidences/<id>", its package files directly in "Evidences" and
// everything outside "Evidences". Paths are normalised (reviewpaths.h) and
// compared exactly; package file names ignore letter case. Read-only; any
// thread, one thread per object.
class EvidenceArea
{
public:
    // acquisitionFolder: normalised and canonical.
    EvidenceArea(const QString &acquisitionFolder, const QString &evidenceId);

    // An id the review lists: a letter or digit, then up to 255 letters,
    // digits, dots, underscores and hyphens, with no ".." and no final dot.
    static bool isSafeEvidenceId(const QString &id);

    QString acquisitionFolder() const;
    QString evidenceId() const;
    QString evidenceFolder() const;
    QString packageFolder() const;

    // Directly in the package folder, named as the id or as the id followed by
    // a hyphen or a dot and more.
    bool isPackageFile(const QString &path) const;
    // Inside the acquisition and, within "Evidences", in this evidence's part.
    bool isPathAllowed(const QString &path) const;
    // Allowed, and reached from the acquisition folder through no link or
    // mount point, each existing step resolving inside the acquisition (and
    // the path itself inside this evidence's part). Missing steps are passed
    // over, so a vanished known file stays listable. safeFolders, when given,
    // remembers the folders proven so during one scan.
    bool isSafePath(const QString &path, QSet<QString> *safeFolders = nullptr) const;
    // The same with what a look at the path told.
    bool isSafePath(const PathFacts &facts, const QString &path,
                    QSet<QString> *safeFolders = nullptr) const;

private:
    QString m_acquisitionFolder;
    QString m_evidenceId;
    QString m_evidenceFolder;
    QString m_packageFolder;
};
