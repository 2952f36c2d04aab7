#pragma once

#include "vevovovirlib_global.h"

#include "capture/barcover.h"

// QQuickWebEngineView is declared only here in Qt 6.4 (see enginebridge/webviewadapter.h).
#include <QtWebEngineQuick/private/qquickwebengineview_p.h>

#include <QElapsedTimer>
#include <QFuture>
#include <QImage>
#include <QList>
#include <QMutex>
#include <QObject>
#include <QPointer>
#include <QSharedPointer>
#include <QString>
#include <QStringList>
#include <QWaitCondition>

#include <atomic>

class QEventLoop;
class QQuickItemGrabResult;
class SessionInfo;
class Storage;

// Worker of the second-generation page shot, bound to one web view: measures
// the page's content height, resizes and scrolls the view to exact positions,
// makes the images in view ready (BandImages) and grabs it (optionally until
// the picture is stable), stamps each grab and hands
// it to a PDF writer on the global thread pool that lays the grabs out on A4
// pages ("<evidence id>-Pageshots-A4.pdf" in the folder's "PDF" subfolder).
//
// It talks to the page through marked console lines of the main world. Every
// wait is bounded; an expired deadline sets waitTimedOut() and ends the page
// shot rather than failing it. The view's destruction cancels everything.
//
// GUI thread only, except the PDF writer, which shares the queue under
// m_queueMutex. The queue holds only images the writer has not taken yet, and
// take() waits (bounded) while MaxQueued images wait for the writer, so that a
// long page never has all its screens in memory at once.
class VEVOVOVIRLIB_EXPORT Scroller : public QObject
{
    Q_OBJECT

public:
    // Images waiting for the writer at which take() waits for it.
    static constexpr int MaxQueued = 4;
    // The longest take() waits for the writer to make room.
    static constexpr int QueueWaitMs = 60000;
    static constexpr int ContentSizeDeadlineMs = 300000;
    static constexpr int ScrollDeadlineMs = 300000;
    static constexpr int CoverDeadlineMs = 30000;
    // How long a scroll the page made waits for the engine to report it.
    static constexpr int ScrollReportGraceMs = 2000;

    Scroller(Storage *storage, SessionInfo *sessionInfo, QQuickWebEngineView *view,
             QObject *parent, const QString &folder, bool measure);
    // The view given as a plain object (null unless it is a web view) and parent.
    Scroller(Storage *storage, SessionInfo *sessionInfo, QObject *view);
    ~Scroller() override;

    // Measures the content height again.
    void initialize();
    // Scrolls the view to y and measures again; returns at once when the view
    // is there already or the page cannot move.
    void scroll(const int &y);
    // Resizes the view to h, measures again and scrolls to the top.
    void setHeight(const int &h);
    // What the page's fixed and sticky bars may hide of the top and the bottom
    // of a screen; no cover when there are none or the page does not answer.
    BarCover measureCover();
    // Grabs the view (until stable when waitStable), keeps only the bottom
    // remainder rows when 0 < remainder <= height (-1 keeps all), stamps the
    // grab as page index + 1 and queues it for the PDF. Null on failure.
    QImage take(const int &index, const bool &waitStable, const QString &url, const bool &last,
                const int &remainder);
    // Closes the queue and waits for the PDF writer.
    void waitForFinished();
    // Stops every wait; the Scroller no longer scrolls, measures or takes.
    void cancel();

    bool pdfSucceeded() const;
    bool waitTimedOut() const;

    int contentHeight() const;
    // The page's vertical scroll position: the engine's, else what the page
    // answered to the last scroll that the engine did not report.
    int position() const;
    QString pdfPath() const;
    // Largest number of images the queue has held at once (any thread).
    int peakQueued() const;
    // The addresses of the page's images in view and not shown when a take()
    // grabbed; each once.
    QStringList imagesNotShown() const;

signals:
    void javaScriptConsoleMessage();
    void scrolled();
    void coverMeasured();
    void heightChanged();
    void imageAdded();
    void takeSequenceFinished(quint64 sequence, QImage image);

private:
    void startPdfWriter();
    void writePdf(const QString &path);
    bool dequeue(QImage &image);
    void stopWriter();
    void enqueue(const QImage &image);
    void measureView();
    void probeContentSize(int delayMs);
    void onConsoleMessage(const QString &message);
    void runScroll(int y);
    void startScrollScript(QEventLoop &loop, int y);
    QImage runTakeSequence(bool waitStable);
    QImage keepRemainder(const QImage &image, int remainder) const;
    void takeSequence(quint64 n, bool waitStable);
    void requestGrab(quint64 n);
    void onGrabbed(quint64 n, const QImage &image);
    void finishSequence(quint64 n, const QImage &image);
    QString evidenceId() const;

    int m_contentHeight = 0;
    int m_pagePosition = -1; // the page's answer to a scroll the engine did not report
    bool m_timedOut = false;
    bool m_cancelled = false;
    std::atomic<bool> m_pdfSucceeded{false};
    QElapsedTimer m_sequenceTimer;
    QImage m_lastImage;
    bool m_stableMode = false;
    quint64 m_sequence = 0;
    quint64 m_grabId = 0;
    SessionInfo *m_sessionInfo = nullptr;
    QPointer<QQuickWebEngineView> m_view;
    QSharedPointer<QQuickItemGrabResult> m_grab; // the latest grab request
    QFuture<void> m_pdfFuture;
    mutable QMutex m_queueMutex;
    QWaitCondition m_queueCondition; // an image was queued or the queue closed
    QWaitCondition m_spaceCondition; // the writer took an image or stopped
    QList<QImage> m_queue;           // queued, not yet taken by the writer
    bool m_finished = false;
    bool m_writerStarted = false;
    bool m_writerRunning = false; // set before the task starts; false once it stopped
    int m_peakQueued = 0;
    QString m_prefix = QStringLiteral("zkq");
    QString m_pdfPath;
    QStringList m_imagesNotShown;
};
