#include "acquisitionkinds/mailcontroller.h"

#include "evidence/mailmessage/mailmessage.h"
#include "evidence/recorder/acquisitionevidence.h"
#include "mailtransport/mimedocument.h"
#include "process/startup/configuration.h"

#include "database/evidence.h"
#include "database/tablechainofcustody.h"
#include "foundation/filesystemutil.h"
#include "foundation/timestamp.h"
#include "session/sessioninfo.h"
#include "session/storage.h"

#include <QCoreApplication>
#include <QDebug>
#include <QFileInfo>
#include <QSaveFile>
#include <QTimer>

namespace {

constexpr int DownloadStartDelayMs = 100;

// A short write (a full disk, a file-size limit) says nothing: the next one fails with the cause.
bool writeAll(QSaveFile *file, const QByteArray &bytes)
{
    for (qint64 done = 0; done < bytes.size();) {
        const qint64 written = file->write(bytes.constData() + done, bytes.size() - done);
        if (written <= 0)
            return false;
        done += written;
    }
    return true;
}

// The server's bytes, whole or not at all; false with the reason.
bool writeEml(const QString &path, const QByteArray &bytes, QString *reason)
{
    QSaveFile file(path);
    // Unbuffered: each write reaches the file, so its failure is this write's.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered) || !writeAll(&file, bytes)
        || !file.commit())
        *reason = file.errorString();
    else if (QFileInfo(path).size() <= 0)
        *reason = QStringLiteral("the file is empty");
    else
        return true;
    *reason = path + QStringLiteral(": ") + reason->trimmed();
    qCritical().noquote() << "MailController failed to save a non-empty EML artifact:" << *reason;
    return false;
}

} // namespace

void MailController::take(QVariant window)
{
    setCancelMode(false);
    setStopRequested(false);
    setCanStop(true);
    setProgress(tr("Downloading Mail %1 from %2")
                    .arg(QStringLiteral("0"), QString::number(markedCount())));
    callWindow(window, "showMailProgress");
    m_quillon->setProperty("busyText", tr("Downloading\nMail"));
    setBusy(true);
    QTimer::singleShot(DownloadStartDelayMs, this, [this, window] { downloadMarked(window); });
}

void MailController::downloadMarked(const QVariant &window)
{
    int count = 0;
    int failed = 0;
    QString unsaved;
    for (int i = 0; i < m_messages.size(); ++i) {
        QCoreApplication::processEvents();
        if (m_stopRequested)
            break;
        auto *message = qobject_cast<MailMessage *>(m_messages.at(i));
        if (!message || !message->marked)
            continue;
        ++count;
        m_sessionInfo->setEvidenceId(TimeStamp::ForFileName(Evidence::Prefix));
        m_sessionInfo->setEvidenceType(Enums::EvidenceType::Mail);
        QByteArray bytes;
        QString reason;
        if (!fetchMessage(*message, &bytes, &reason)) {
            recordSkipped(*message, reason);
            ++failed;
            continue;
        }
        if (!saveMessage(message, bytes, &reason)) {
            int notSaved = 0;
            unsaved = stopUnsaved(i, reason, count - 1 - failed, &notSaved);
            failed += notSaved;
            count += notSaved - 1;
            break;
        }
        setProgress(tr("Downloading Mail %1 from %2")
                        .arg(QString::number(count), QString::number(markedCount())));
        QCoreApplication::processEvents();
    }
    if (failed > 0)
        recordException(tr("Mail download ended: %1 of %2 marked mails not downloaded")
                            .arg(QString::number(failed), QString::number(count)));
    endDownload(window);
    if (!unsaved.isEmpty())
        reportFailure(window, unsaved);
}

QString MailController::stopUnsaved(int index, const QString &reason, int saved, int *skipped)
{
    const auto *unsaved = qobject_cast<MailMessage *>(m_messages.at(index));
    recordSkipped(*unsaved, tr("it could not be saved: %1").arg(reason));
    *skipped = 1;
    for (int i = index + 1; i < m_messages.size(); ++i) {
        const auto *message = qobject_cast<MailMessage *>(m_messages.at(i));
        if (!message || !message->marked)
            continue;
        recordSkipped(*message, tr("the download stopped as an earlier mail could not be saved"));
        ++*skipped;
    }
    return tr("Saving Mail (folder \"%1\", server id %2) failed: %3. The download stopped "
              "there. Mails saved before it, and kept: %4. Marked mails not downloaded: %5.")
        .arg(unsaved->folder, unsaved->id, reason, QString::number(saved),
             QString::number(*skipped));
}

void MailController::endDownload(const QVariant &window)
{
    setCanStop(false);
    setStopRequested(false);
    setCancelMode(false);
    setBusy(false);
    callWindow(window, "closeMailProgress");
}

bool MailController::saveMessage(MailMessage *message, const QByteArray &bytes,
                                 QString *reason)
{
    const QString base = m_storage->EvidencePath(0, Enums::EvidenceType::Mail, QString(),
                                                 Enums::SideTypes::NoSide, true);
    const QString emlPath = base + QStringLiteral(".eml");
    if (!writeEml(emlPath, bytes, reason))
        return false;
    // The .eml holds the message; a missing HTML view is worth a line, not the download.
    const QString htmlPath = base + QStringLiteral(".html");
    if (!FileSystemUtil::writeToFile(htmlPath, MimeDocument(bytes).htmlBody())) {
        qCritical().noquote() << "MailController failed to write the HTML body:" << htmlPath;
        recordException(tr("Mail (folder \"%1\", server id %2) saved without its whole HTML "
                           "view: %3 could not be written")
                            .arg(message->folder, message->id, htmlPath));
    }
    if (m_evidence->SaveMail(emlPath, base, message))
        return true;
    qCritical().noquote() << "Mail evidence finalization failed" << emlPath;
    *reason = tr("its evidence could not be finalised (the log says why)");
    return false;
}

void MailController::recordSkipped(const MailMessage &message, const QString &reason) const
{
    recordException(tr("Mail not downloaded (folder \"%1\", server id %2): %3")
                        .arg(message.folder, message.id, reason),
                    TableChainOfCustody::notDownloadedMailUrl(
                        isPop3(), m_configuration->mailServer, m_configuration->mailPort,
                        message.folder, message.id));
}

void MailController::recordException(const QString &text, const QString &url) const
{
    if (!m_evidence->RecordException(text, url))
        qCritical().noquote() << "The chain of custody did not keep:" << text;
}
