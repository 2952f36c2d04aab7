/*
 * Measures whether the volume holding an acquisition has enough free space, and asks the user what
 * to do when it does not. The reserve is three times the size of what has been captured so far, so
 * it grows with the acquisition. A Snapshot from check carries the figures; reserveMet judges
 * them, and details and prompt put them into words. The prompt blocks until it is answered, and
 * both the question and the choice go into the action audit.
 */
#include "capture/diskspace/capturediskspace.h"

#include "capture/capturelog.h"
#include "foundation/filesystemutil.h"
#include "session/actionaudit.h"

#include <QApplication>
#include <QDir>
#include <QJsonObject>
#include <QMessageBox>
#include <QStorageInfo>
#include <QWindow>

#include <limits>

namespace {

// JSON numbers are doubles beyond the signed range.
QJsonValue jsonBytes(quint64 bytes)
{
    if (bytes <= quint64(std::numeric_limits<qint64>::max()))
        return QJsonValue(qint64(bytes));
    // Large values lose exactness here. The capped reserve from requiredReserve,
    // 18446744073709551615, becomes 18446744073709551616.
    return QJsonValue(double(bytes));
}

// Counts in units of 2^30 bytes, so 1610612736 gives "1.50".
QString gibibytes(double bytes)
{
    return QString::number(bytes / double(1ULL << 30), 'f', 2);
}

void auditChoice(const QString &evidenceId, CaptureDiskSpace::Choice choice)
{
    writeActionAudit(QStringLiteral("capture_disk_space_choice"),
                     {{QStringLiteral("evidenceId"), evidenceId},
                      {QStringLiteral("choice"), choice == CaptureDiskSpace::Retry
                                                     ? QStringLiteral("retry")
                                                     : QStringLiteral("close")}});
}

} // namespace

bool CaptureDiskSpace::Snapshot::reserveMet() const
{
    // The sign is tested before the cast, since -1 as an unsigned number would be huge and would
    // meet any reserve. An invalid snapshot never meets it, not even a reserve of 0.
    return valid && availableBytes >= 0 && quint64(availableBytes) >= requiredBytes;
}

quint64 CaptureDiskSpace::requiredReserve(qint64 acquisitionBytes)
{
    if (acquisitionBytes <= 0)
        return 0;
    const quint64 bytes = quint64(acquisitionBytes);
    constexpr quint64 largest = std::numeric_limits<quint64>::max();
    // Dividing the limit avoids a product that wraps round to a small reserve. 2 GiB gives 6 GiB,
    // and anything above a third of the range is capped at the largest value.
    return bytes > largest / 3 ? largest : bytes * 3;
}

CaptureDiskSpace::Snapshot CaptureDiskSpace::check(const QString &acquisitionDirectory)
{
    QStorageInfo volume(acquisitionDirectory);
    // QStorageInfo caches its figures, so they are read again to be current.
    volume.refresh();
    Snapshot snapshot;
    snapshot.valid = volume.isValid() && volume.isReady();
    snapshot.availableBytes = volume.bytesAvailable();
    snapshot.requiredBytes = requiredReserve(FileSystemUtil::getDirSize(acquisitionDirectory));
    qCInfo(lcBrowserCapture()).noquote()
        << "Capture disk space check" << "availableBytes" << snapshot.availableBytes
        << "requiredBytes" << snapshot.requiredBytes << "valid" << snapshot.valid;
    return snapshot;
}

QString CaptureDiskSpace::details(const Snapshot &snapshot, const QString &acquisitionDirectory)
{
    // Shows no numbers when the check failed, because they would mean nothing to the user.
    if (!snapshot.valid || snapshot.availableBytes < 0)
        return tr("Disk space could not be checked. Reconnect the acquisition drive and select "
                  "Retry, or Close to end the acquisition.");
    return tr("Available: %1 GiB\nRequired reserve: %2 GiB\nLocation: %3")
        .arg(gibibytes(double(snapshot.availableBytes)),
             gibibytes(double(snapshot.requiredBytes)),
             QDir::toNativeSeparators(acquisitionDirectory));
}

// Runs a modal dialog and returns only when it is closed. It does not measure again, so after
// Retry the caller needs a new check.
CaptureDiskSpace::Choice CaptureDiskSpace::prompt(const Snapshot &snapshot,
                                                  const QString &evidenceId,
                                                  const QString &acquisitionDirectory,
                                                  QWindow *parent)
{
    writeActionAudit(QStringLiteral("capture_disk_space_prompt"),
                     {{QStringLiteral("evidenceId"), evidenceId},
                      {QStringLiteral("availableBytes"), snapshot.availableBytes},
                      {QStringLiteral("requiredBytes"), jsonBytes(snapshot.requiredBytes)},
                      {QStringLiteral("valid"), snapshot.valid}});
    // QMessageBox needs a QApplication. Without one nobody can be asked, so Close is taken and
    // audited like a choice made by hand.
    if (!qobject_cast<QApplication *>(QCoreApplication::instance())) {
        qCritical() << "The disk-space prompt needs a widgets application; the evidence stops";
        auditChoice(evidenceId, Close);
        return Close;
    }
    QMessageBox box;
    box.setIcon(QMessageBox::Warning);
    box.setWindowTitle(tr("Insufficient disk space"));
    box.setTextFormat(Qt::PlainText);
    box.setText(tr("Autoscroll is paused. Free disk space, then select Retry to continue. Close "
                   "stops the current evidence and closes the acquisition, preserving the files "
                   "already captured."));
    box.setInformativeText(details(snapshot, acquisitionDirectory));
    box.setStandardButtons(QMessageBox::Retry | QMessageBox::Close);
    box.setDefaultButton(QMessageBox::Retry);
    box.setEscapeButton(QMessageBox::Close);
    box.setWindowModality(Qt::ApplicationModal);
    if (parent) {
        box.winId(); // the native window the transient parent belongs to
        // windowHandle() is null until the native window exists, so winId() has to come first.
        box.windowHandle()->setTransientParent(parent);
    }
    // Runs an event loop of its own, so timers and signals elsewhere in the program are still
    // delivered while the dialog is open.
    box.exec();
    // The window's close button and Escape give the escape button, or none.
    const Choice choice =
        box.clickedButton() == box.button(QMessageBox::Retry) ? Retry : Close;
    auditChoice(evidenceId, choice);
    return choice;
}
