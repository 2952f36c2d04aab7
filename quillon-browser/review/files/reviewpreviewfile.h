#pragma once

#include <QString>

// The URL a review web view shows for a file of the acquisition folder: a
// network capture is shown through the acquisition's capture summary, a CSV
// or JSON file through a plain-text copy in the temporary folder (one per
// source path, replaced each time), any other file as itself. A file that
// lies outside the folder (by file identity: a link or ".." leading out
// counts) is neither copied nor shown. Empty on failure, with the reason in
// error (may be null).
QString reviewFileUrlForWebEngine(const QString &file, const QString &acquisitionFolder,
                                  const QString &temporaryFolder,
                                  const QString &networkSummaryPath, QString *error);
