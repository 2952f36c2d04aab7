#pragma once

#include <QObject>
#include <QString>

// What the acquisition window shows of the session and sets on it: the busy
// and capture flags, the navigation lock, the panels shown, the report, the
// evidence comment and the download progress. The controller publishes each
// value as a property of its own and relays these signals as its own.
class BrowserWindowState : public QObject
{
    Q_OBJECT

public:
    explicit BrowserWindowState(QObject *parent = nullptr);

    bool debug() const;
    void setDebug(bool value);
    QString bodyCaptureNotice() const;
    void setBodyCaptureNotice(const QString &value);

    // The setters announce every call, except those of canNavigate and
    // evidenceComment, which announce a change only.
    bool isBusy() const;
    void setIsBusy(bool value);
    bool isScreenshot() const;
    void setIsScreenshot(bool value);
    bool autoclose() const;
    void setAutoclose(bool value);
    // A capture that runs ends the session once it has finished; the window
    // reads the flag then, unannounced.
    void closeWhenIdle();
    bool canNavigate() const;
    void setCanNavigate(bool value);
    bool isURLShown() const;
    void setIsURLShown(bool value);
    bool isUAShown() const;
    void setIsUAShown(bool value);
    bool isDualShown() const;
    void setIsDualShown(bool value);
    QString busyText() const;
    void setBusyText(const QString &value);
    QString report() const;
    void setReport(const QString &value);
    int downloadProgress() const;
    void setDownloadProgress(int value);
    QString evidenceComment() const;
    // One line of at most 200 UTF-16 units, never half a surrogate pair.
    void setEvidenceComment(const QString &value);

    // A capture released: navigation open again, neither busy nor a screenshot.
    void releaseCapture();

signals:
    void isBusyChanged();
    void isScreenshotChanged();
    void autocloseChanged();
    void canNavigateChanged();
    void isURLShownChanged();
    void isUAShownChanged();
    void isDualShownChanged();
    void busyTextChanged();
    void reportChanged();
    void downloadProgressChanged();
    void evidenceCommentChanged();

private:
    bool m_debug = false;
    bool m_isBusy = false;
    bool m_isScreenshot = false;
    bool m_autoclose = false;
    bool m_canNavigate = true;
    bool m_isURLShown = false;
    bool m_isUAShown = false;
    bool m_isDualShown = false;
    QString m_busyText;
    QString m_bodyCaptureNotice;
    QString m_report;
    QString m_evidenceComment;
    int m_downloadProgress = 0;
};
