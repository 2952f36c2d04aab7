#pragma once

#include <QObject>
#include <QRect>
#include <QString>
#include <QUrl>

class DesktopScreenshotContext;
class EvidenceController;
class QImage;

// The desktop screenshot of a screen acquisition: a frame of its recorder,
// taken once the panel has hidden itself, cut to a region drawn on it or
// given with the request, and stored as an evidence. An end of the
// acquisition asked for while one is stored waits for it. GUI thread.
class DesktopScreenshot : public QObject
{
    Q_OBJECT

public:
    DesktopScreenshot(EvidenceController &session, DesktopScreenshotContext &context);
    Q_DISABLE_COPY_MOVE(DesktopScreenshot)

    // The busy text of every screenshot.
    static QString takingScreenshotText();

    // selectedRegion, when not null, is the region in pixels of the recorded area.
    void take(bool region, QRect selectedRegion);
    // Stores the waiting snapshot, cut to region in a region screenshot.
    void finish(QRect region);
    void endAcquisition(int reason);
    // Removes the snapshot that waits for its region, if one does.
    void discardWaitingSnapshot();

signals:
    void snapshotCapturing(bool active);
    // The snapshot waits at url for the region drawn on it.
    void snapshotReady(QUrl url);
    void snapshotFailed();

private:
    void requestSnapshot(QRect selectedRegion);
    void onSnapshot(const QString &path, QRect selectedRegion);
    void store(QImage &image);

    EvidenceController &m_session;
    DesktopScreenshotContext &m_context;
    // The snapshot that waits for its region.
    QString m_waitingSnapshotPath;
    bool m_regionMode = false;
    bool m_storing = false;
    int m_pendingEndReason = -1;
    // The context of the recorder's reports: none reaches a screenshot that has gone.
    QObject m_reports;
};
