#pragma once

#include <QCoreApplication>
#include <QString>
#include <QtGlobal>

class QWindow;

// The disk-space guard of long page shots: what the acquisition volume holds
// free against three times what the acquisition already takes, and the
// investigator's choice when that reserve is not met. GUI thread.
class CaptureDiskSpace
{
    // The prompt speaks for the controller.
    Q_DECLARE_TR_FUNCTIONS(Quillon)

public:
    struct Snapshot
    {
        // The volume of the acquisition folder is valid and ready.
        bool valid = false;
        // Three times the acquisition's size, saturated.
        quint64 requiredBytes = 0;
        qint64 availableBytes = 0;

        // Valid, and at least the reserve is available.
        bool reserveMet() const;
    };

    enum Choice { Retry = 0, Close = 1 };

    static Snapshot check(const QString &acquisitionDirectory);
    // Three times acquisitionBytes, or the largest quint64 when that is more.
    static quint64 requiredReserve(qint64 acquisitionBytes);
    // The modal prompt, between its two audit lines; anything but Retry is
    // Close. Without a widgets application there is nobody to ask: Close.
    static Choice prompt(const Snapshot &snapshot, const QString &evidenceId,
                         const QString &acquisitionDirectory, QWindow *parent);

private:
    // The box's informative text for a snapshot.
    static QString details(const Snapshot &snapshot, const QString &acquisitionDirectory);
};
