#pragma once

#include <QString>

// The URL a review web view shows for a file: a network capture is shown
// through the acquisition's capture summary, a CSV or JSON file through a
// plain-text copy in the temporary folder (one per source path, replaced each
// time), any other file as itself. Empty on failure, with the reason in error
// (may be null).
QString reviewFileUrlForWebEngine(const QString &file, const QString &temporaryFolder,
                                  const QString &networkSummaryPath, QString *error);
