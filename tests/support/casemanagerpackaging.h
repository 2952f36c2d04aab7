#pragma once

#include "session/acquisition.h"

#include <QString>
#include <QStringList>

#include <memory>

class SessionInfo;
class Storage;
class TimestampServers;

// The case manager's side of a finished acquisition: it loads the acquisition
// from its database and packages it (hash list, archive, finalisation) on the
// calling thread.
namespace CaseManagerPackaging {

// The acquisition as the case manager loads it; null when the database holds none.
std::unique_ptr<Acquisition> load(Storage &storage, const QString &acquisitionId);

bool finalize(SessionInfo &session, Storage &storage, Acquisition &acquisition, bool timestamp,
              const Acquisition::ArchiveValidationToken *token);

// The whole run; an acquisition found final is only finalised again, without token.
bool packageAndFinalize(SessionInfo &session, Storage &storage, const QString &acquisitionId,
                        bool timestamp);

// Checks each line of a hash list as a reviewer would, with sha256sum: the
// file it names is looked for under each folder in turn (what the archive
// leaves out stays in the acquisition folder). The faults found; the number of
// files checked in checked.
QStringList hashListFaults(const QString &hashList, const QStringList &folders, int *checked);

// What a reviewer finds wrong with a packaged acquisition of a case folder:
// its archive must test sound and extract (below workFolder), its hash list
// match the files it holds, the report and summary lie beside it and the
// summary's time stamp verify against the authority. Empty when nothing.
QStringList packageFaults(const QString &caseFolder, const QString &acquisitionId,
                          const QString &archive, const QString &workFolder,
                          const TimestampServers &timestamps);

} // namespace CaseManagerPackaging
