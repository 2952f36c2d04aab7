#pragma once

#include "norvalib_global.h"

#include <QString>

// The folder in which Acquisition::Finalize writes its report and summary
// before publishing them. Its name carries the acquisition folder's name, so
// that a run can tell the folders its own killed runs left from those of
// another acquisition finalised in the same case folder.

// reportFolder + "/.acquisition-finalize-" + acquisitionName + "-XXXXXX".
NORVALIB_EXPORT QString finalizationStagingTemplate(const QString &reportFolder,
                                                    const QString &acquisitionName);

// Removes, through the audited removal, the staging folders of this
// acquisition in reportFolder: folders (never links) whose name is the
// template's with exactly six characters in place of the X.
NORVALIB_EXPORT void removeStaleFinalizationStaging(const QString &reportFolder,
                                                    const QString &acquisitionName);
