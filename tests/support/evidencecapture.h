#pragma once

#include "quillonfixture.h"

#include "foundation/enums.h"

#include <QByteArray>
#include <QString>

class AcquisitionEvidence;
class SessionInfo;
class Storage;

// The captures the evidence recorder's save operations receive, made the way
// the controllers make them: the capture's file is written into the current
// evidence's folder (the screen capture's image is handed over in memory) and
// given to its save operation.
namespace EvidenceCapture {

enum class Kind { Mail, MailScreenshot, MobileScreenshot, ScreenCapture };

// The session a capture of that kind belongs to.
QuillonFixture::Kind sessionKind(Kind kind);
Enums::EvidenceType evidenceType(Kind kind);
// The first event the save records for the capture.
QString firstEventDescription(Kind kind);

// Starts a new evidence in the session, as the controller does before a
// capture.
void beginEvidence(SessionInfo &session, const QString &evidenceId, Kind kind);

struct Saved
{
    bool saved = false; // the save operation's result
    QString file;       // the capture's file
    QString summary;    // its "-summary.json"
};

// Writes the capture and calls the matching save operation (a mail always
// finalises). The screen capture's image is a pattern of size x size pixels.
Saved save(AcquisitionEvidence &evidence, const Storage &storage, Kind kind, bool finalize,
           int size = 240);

} // namespace EvidenceCapture
