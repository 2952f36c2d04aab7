#pragma once

#include <QString>
#include <QtGlobal>

class QWindow;

// The disk-space guard of long page shots: what the acquisition volume holds
// free against three times what the acquisition already takes, and the
// investigator's choice when that reserve is not met. GUI thread.
class CaptureDiskSpace
{
public:
    struct Snapshot
    {
        // The volume of the acquisition folder is valid and ready.
        bool valid = false;
        // Three times the acquisition's size, saturated.
        quint64 requiredBytes = 0;
        qint64 availableBytes = 0;
    };

    enum Choice { Retry = 0, Close = 1 };

    static Snapshot check(const QString &acquisitionDirectory);
    // The modal prompt; anything but Retry is Close.
    static Choice prompt(const Snapshot &snapshot, const QString &evidenceId,
                         const QString &acquisitionDirectory, QWindow *parent);
};
