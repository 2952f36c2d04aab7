/*
 * Makes a sample piece of evidence of a chosen kind and hands it to the recorder. beginEvidence()
 * gives the session its id and type, and save() then derives one base path from which both the
 * evidence file and its summary are named. Both steps get the type from evidenceType(), so session
 * and path agree. Mail goes through saveMail(), and the other kinds share one generated picture.
 */
#include "evidencecapture.h"

#include "evidence/recorder/acquisitionevidence.h"
#include "evidence/mailmessage/mailmessage.h"

#include "session/fileinfo.h"
#include "session/sessioninfo.h"
#include "session/storage.h"

#include <QFile>
#include <QImage>
#include <QPainter>

namespace EvidenceCapture {

namespace {

// An image with detail, so that its PNG is not trivially small.
QImage patternImage(int size)
{
    QImage image(size, size, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    // For size 64 this draws 8 lines, from (0, i) to (63, 63 - i), which cross in the middle. The
    // modulo keeps the hue in range: i = 56 gives 392, so 32.
    for (int i = 0; i < size; i += 8) {
        painter.setPen(QColor::fromHsv((i * 7) % 360, 200, 200));
        painter.drawLine(0, i, size - 1, size - 1 - i);
    }
    painter.drawText(QRect(0, 0, size, size), Qt::AlignCenter, QStringLiteral("capture"));
    return image;
}

QString basePath(const Storage &storage, Kind kind)
{
    return storage.EvidencePath(0, evidenceType(kind), QString(), Enums::SideTypes::NoSide,
                                false);
}

Saved saveMail(AcquisitionEvidence &evidence, const QString &base)
{
    Saved result;
    result.file = base + QStringLiteral(".eml");
    const QByteArray mail = "From: witness@mail.test\r\nTo: ada@mail.test\r\n"
                            "Subject: Meeting notes\r\nDate: Wed, 16 Dec 2026 10:00:00 +0000\r\n"
                            "\r\nThe notes are attached.\r\n";
    QFile file(result.file);
    // A short write counts as a failure too; the result then goes back with only its file name
    // filled in.
    if (!file.open(QIODevice::WriteOnly) || file.write(mail) != mail.size())
        return result;
    // Closed before SaveMail() gets the path, so that the whole text is in the file by then.
    file.close();
    MailMessage message;
    message.id = QStringLiteral("4711");
    // Sender, subject and time repeat the headers of the mail text above; change them together.
    message.sender = QStringLiteral("witness@mail.test");
    message.subject = QStringLiteral("Meeting notes");
    message.timeText = QStringLiteral("2026-12-16 10:00:00.000 UTC");
    result.summary = base + FileInfo::SummarySuffix;
    result.saved = evidence.SaveMail(result.file, base, &message);
    return result;
}

} // namespace

QuillonFixture::Kind sessionKind(Kind kind)
{
    // Without a default label, compilers that check enum switches can point out a new Kind.
    // ScreenCapture leaves the switch for the final return.
    switch (kind) {
    case Kind::Mail:
    case Kind::MailScreenshot:
        return QuillonFixture::Kind::Mail;
    case Kind::MobileScreenshot:
        return QuillonFixture::Kind::Mobile;
    case Kind::ScreenCapture:
        break;
    }
    return QuillonFixture::Kind::Screen;
}

Enums::EvidenceType evidenceType(Kind kind)
{
    // A mail screenshot counts as a screenshot here, although sessionKind() puts it in a mail
    // session.
    return kind == Kind::Mail ? Enums::EvidenceType::Mail : Enums::EvidenceType::Screenshot;
}

QString firstEventDescription(Kind kind)
{
    return kind == Kind::Mail ? QStringLiteral("Mail downloaded")
                              : QStringLiteral("ScreenShot taken (PNG)");
}

void beginEvidence(SessionInfo &session, const QString &evidenceId, Kind kind)
{
    session.setEvidenceId(evidenceId);
    session.setEvidenceType(evidenceType(kind));
}

Saved save(AcquisitionEvidence &evidence, const Storage &storage, Kind kind, bool finalize,
           int size)
{
    const QString base = basePath(storage, kind);
    // finalize and size play no part for mail.
    if (kind == Kind::Mail)
        return saveMail(evidence, base);
    Saved result;
    result.file = base + QStringLiteral(".png");
    result.summary = base + FileInfo::SummarySuffix;
    QImage image = patternImage(size);
    const Enums::EvidenceType type = evidenceType(kind);
    // The picture is passed in memory, so no PNG is written here; result.file is the name derived
    // above, not one reported by SaveScreenshot().
    if (kind == Kind::ScreenCapture) {
        result.saved = evidence.SaveScreenshot(image, QString(), QString(), QString(), QString(),
                                               QString(), QString(), type, 0, finalize);
        return result;
    }
    // The two remaining calls take a path, so the PNG has to exist first; if it cannot be written,
    // the recorder is not called.
    if (!image.save(result.file))
        return result;
    result.saved = kind == Kind::MailScreenshot
                       ? evidence.SaveMailScreenshot(base, result.file, type, 0, finalize)
                       : evidence.SaveMobileScreenshot(base, result.file, type, 0, finalize);
    return result;
}

} // namespace EvidenceCapture
