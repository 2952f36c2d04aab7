#include "acquisitionkinds/mailcontroller.h"
#include "acquisitionkinds/mailsealqueue.h"

#include "evidence/mailmessage/mailmessage.h"
#include "evidence/recorder/acquisitionevidence.h"
#include "evidence/recorder/pendingfinalization.h"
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

// A new evidence id, never the one before: ids are stamps to the millisecond and
// two mails' files must not share one.
QString nextEvidenceId(const QString &previous)
{
    QString id = TimeStamp::ForFileName(Evidence::Prefix);
    while (id == previous)
        id = TimeStamp::ForFileName(Evidence::Prefix);
    return id;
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
    MailSealQueue seals(m_evidence);
    DownloadTally tally;
    tally.resumeFrom = int(m_messages.size());
    takeMarked(seals, &tally);
    seals.finish();
    const QString unsaved = recordLost(seals, &tally);
    if (tally.failed > 0)
        recordException(tr("Mail download ended: %1 of %2 marked mails not downloaded")
                            .arg(QString::number(tally.failed), QString::number(tally.count)));
    endDownload(window);
    if (!unsaved.isEmpty())
        reportFailure(window, unsaved);
}

void MailController::takeMarked(MailSealQueue &seals, DownloadTally *tally)
{
    for (int i = 0; i < m_messages.size(); ++i) {
        QCoreApplication::processEvents();
        if (m_stopRequested)
            return;
        auto *message = qobject_cast<MailMessage *>(m_messages.at(i));
        if (!message || !message->marked)
            continue;
        if (seals.failed()) {
            tally->resumeFrom = i;
            return;
        }
        ++tally->count;
        m_sessionInfo->setEvidenceId(nextEvidenceId(m_sessionInfo->evidenceId()));
        m_sessionInfo->setEvidenceType(Enums::EvidenceType::Mail);
        QByteArray bytes;
        QString reason;
        const bool fetched = fetchMessage(*message, &bytes, &reason);
        // Every record of the mail before comes first.
        seals.waitForCustody();
        if (!fetched) {
            recordSkipped(*message, reason);
            ++tally->failed;
            continue;
        }
        seals.waitForRoom(bytes.size());
        std::shared_ptr<PendingFinalization> seal = saveMessage(message, bytes, &reason);
        if (!seal) {
            tally->unsavedHere = i;
            tally->unsavedReason = reason;
            tally->resumeFrom = i + 1;
            return;
        }
        seals.add(i, std::move(seal), bytes.size());
        setProgress(tr("Downloading Mail %1 from %2")
                        .arg(QString::number(tally->count), QString::number(markedCount())));
        QCoreApplication::processEvents();
    }
}

QString MailController::recordLost(const MailSealQueue &seals, DownloadTally *tally)
{
    QList<QPair<int, QString>> lost;
    for (const int index : seals.failures())
        lost.append({index, tr("its evidence could not be finalised (the log says why)")});
    if (tally->unsavedHere >= 0)
        lost.append({tally->unsavedHere, tally->unsavedReason});
    if (lost.isEmpty())
        return {};
    int notSaved = 0;
    const QString unsaved = stopUnsaved(lost, tally->resumeFrom, seals.sealed(), &notSaved);
    tally->failed += notSaved;
    tally->count += notSaved - int(lost.size());
    return unsaved;
}

QString MailController::stopUnsaved(const QList<QPair<int, QString>> &unsaved, int resumeFrom,
                                    int saved, int *skipped)
{
    *skipped = 0;
    for (const auto &[index, reason] : unsaved) {
        const auto *message = qobject_cast<MailMessage *>(m_messages.at(index));
        recordSkipped(*message, tr("it could not be saved: %1").arg(reason));
        ++*skipped;
    }
    for (int i = resumeFrom; i < m_messages.size(); ++i) {
        const auto *message = qobject_cast<MailMessage *>(m_messages.at(i));
        if (!message || !message->marked)
            continue;
        recordSkipped(*message, tr("the download stopped as an earlier mail could not be saved"));
        ++*skipped;
    }
    const auto *first = qobject_cast<MailMessage *>(m_messages.at(unsaved.first().first));
    return tr("Saving Mail (folder \"%1\", server id %2) failed: %3. The download stopped "
              "there. Mails saved before it, and kept: %4. Marked mails not downloaded: %5.")
        .arg(first->folder, first->id, unsaved.first().second, QString::number(saved),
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

std::shared_ptr<PendingFinalization> MailController::saveMessage(MailMessage *message,
                                                                 const QByteArray &bytes,
                                                                 QString *reason)
{
    const QString base = m_storage->EvidencePath(0, Enums::EvidenceType::Mail, QString(),
                                                 Enums::SideTypes::NoSide, true);
    const QString emlPath = base + QStringLiteral(".eml");
    if (!writeEml(emlPath, bytes, reason))
        return nullptr;
    // The .eml holds the message; a missing HTML view is worth a line, not the download.
    const QString htmlPath = base + QStringLiteral(".html");
    if (!FileSystemUtil::writeToFile(htmlPath, MimeDocument(bytes).htmlBody())) {
        qCritical().noquote() << "MailController failed to write the HTML body:" << htmlPath;
        recordException(tr("Mail (folder \"%1\", server id %2) saved without its whole HTML "
                           "view: %3 could not be written")
                            .arg(message->folder, message->id, htmlPath));
    }
    std::shared_ptr<PendingFinalization> seal = m_evidence->StartSealingMail(emlPath, base, message);
    if (!seal) {
        qCritical().noquote() << "Mail evidence finalization failed" << emlPath;
        *reason = tr("its evidence could not be finalised (the log says why)");
    }
    return seal;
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
