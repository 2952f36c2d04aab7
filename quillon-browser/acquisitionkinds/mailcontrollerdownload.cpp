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

// The server's bytes, whole or not at all.
bool writeEml(const QString &path, const QByteArray &bytes)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        qCritical().noquote()
            << QStringLiteral("MailController failed to save a non-empty EML artifact: %1").arg(path);
        qCritical().noquote() << file.errorString();
        return false;
    }
    const QFileInfo written(path);
    if (written.isFile() && written.size() > 0)
        return true;
    qCritical().noquote()
        << QStringLiteral("MailController failed to save a non-empty EML artifact: %1").arg(path);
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
        if (!saveMessage(message, bytes))
            break;
        setProgress(tr("Downloading Mail %1 from %2")
                        .arg(QString::number(count), QString::number(markedCount())));
        QCoreApplication::processEvents();
    }
    if (failed > 0)
        recordException(tr("Mail download ended: %1 of %2 marked mails not downloaded")
                            .arg(QString::number(failed), QString::number(count)));
    endDownload(window);
}

void MailController::endDownload(const QVariant &window)
{
    setCanStop(false);
    setStopRequested(false);
    setCancelMode(false);
    setBusy(false);
    callWindow(window, "closeMailProgress");
}

bool MailController::saveMessage(MailMessage *message, const QByteArray &bytes)
{
    const QString base = m_storage->EvidencePath(0, Enums::EvidenceType::Mail, QString(),
                                                 Enums::SideTypes::NoSide, true);
    const QString emlPath = base + QStringLiteral(".eml");
    if (!writeEml(emlPath, bytes))
        return false;
    // The .eml holds the message; a missing HTML view is worth a line, not the download.
    const QString htmlPath = base + QStringLiteral(".html");
    if (!FileSystemUtil::writeToFile(htmlPath, MimeDocument(bytes).htmlBody()))
        qCritical().noquote() << "MailController failed to write the HTML body:" << htmlPath;
    if (m_evidence->SaveMail(emlPath, base, message))
        return true;
    qCritical().noquote() << "Mail evidence finalization failed" << emlPath;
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
