#pragma once

#include "norvalib_global.h"

class QSettings;

// Points the web archive members of SystemVars at a deployment's (or a test's)
// own services: the keys "WebArchive/waybackHost", "WebArchive/portugueseArchiveHost"
// and "WebArchive/portugueseArchiveDisplayName"; a missing or blank key keeps
// the value.
NORVALIB_EXPORT void readWebArchiveSettings(const QSettings &settings);
