/*
 * Keeps the window's values and announces them through signals without arguments, so a receiver
 * reads the new value back through the getter. For that reason every setter that emits stores
 * first. The debug flag and the body capture notice have no signal, so a change to them is seen
 * only when they are read again.
 */
#include "controller/browserwindowstate.h"

namespace {

// Counted in QChar units, so a character outside the basic plane takes two.
const int EvidenceCommentLimit = 200;

} // namespace

BrowserWindowState::BrowserWindowState(QObject *parent)
    : QObject(parent)
{
}

bool BrowserWindowState::debug() const
{
    return m_debug;
}

void BrowserWindowState::setDebug(bool value)
{
    m_debug = value;
}

QString BrowserWindowState::bodyCaptureNotice() const
{
    return m_bodyCaptureNotice;
}

void BrowserWindowState::setBodyCaptureNotice(const QString &value)
{
    m_bodyCaptureNotice = value;
}

bool BrowserWindowState::isBusy() const
{
    return m_isBusy;
}

void BrowserWindowState::setIsBusy(bool value)
{
    m_isBusy = value;
    emit isBusyChanged();
}

bool BrowserWindowState::isScreenshot() const
{
    return m_isScreenshot;
}

void BrowserWindowState::setIsScreenshot(bool value)
{
    m_isScreenshot = value;
    emit isScreenshotChanged();
}

bool BrowserWindowState::autoclose() const
{
    return m_autoclose;
}

void BrowserWindowState::setAutoclose(bool value)
{
    m_autoclose = value;
    emit autocloseChanged();
}

// The flag stays set until setAutoclose(false) clears it.
void BrowserWindowState::closeWhenIdle()
{
    m_autoclose = true;
}

bool BrowserWindowState::canNavigate() const
{
    return m_canNavigate;
}

// Setting the current value again is silent, so releasing a capture with navigation already open
// sends no signal for it.
void BrowserWindowState::setCanNavigate(bool value)
{
    if (m_canNavigate == value)
        return;
    m_canNavigate = value;
    emit canNavigateChanged();
}

bool BrowserWindowState::isURLShown() const
{
    return m_isURLShown;
}

void BrowserWindowState::setIsURLShown(bool value)
{
    m_isURLShown = value;
    emit isURLShownChanged();
}

bool BrowserWindowState::isUAShown() const
{
    return m_isUAShown;
}

void BrowserWindowState::setIsUAShown(bool value)
{
    m_isUAShown = value;
    emit isUAShownChanged();
}

bool BrowserWindowState::isDualShown() const
{
    return m_isDualShown;
}

void BrowserWindowState::setIsDualShown(bool value)
{
    m_isDualShown = value;
    emit isDualShownChanged();
}

QString BrowserWindowState::busyText() const
{
    return m_busyText;
}

void BrowserWindowState::setBusyText(const QString &value)
{
    m_busyText = value;
    emit busyTextChanged();
}

QString BrowserWindowState::report() const
{
    return m_report;
}

void BrowserWindowState::setReport(const QString &value)
{
    m_report = value;
    emit reportChanged();
}

int BrowserWindowState::downloadProgress() const
{
    return m_downloadProgress;
}

void BrowserWindowState::setDownloadProgress(int value)
{
    m_downloadProgress = value;
    emit downloadProgressChanged();
}

QString BrowserWindowState::evidenceComment() const
{
    return m_evidenceComment;
}

// The text is normalised first and compared afterwards, so input that differs from the stored
// comment only beyond the limit, or only in line breaks against spaces, counts as no change.
void BrowserWindowState::setEvidenceComment(const QString &value)
{
    QString comment = value;
    // Each character is replaced by itself: "a\r\nb" becomes "a", two spaces and "b", and the
    // length stays the same.
    comment.replace(QLatin1Char('\r'), QLatin1Char(' '));
    comment.replace(QLatin1Char('\n'), QLatin1Char(' '));
    // Shorter text is left alone. With an emoji at indexes 199 and 200 the cut keeps only its
    // first half, which is then dropped, leaving 199 units.
    comment.truncate(EvidenceCommentLimit);
    // A cut through a surrogate pair keeps its high half, stored as a replacement character.
    if (!comment.isEmpty() && comment.back().isHighSurrogate())
        comment.chop(1);
    if (comment == m_evidenceComment)
        return;
    m_evidenceComment = comment;
    emit evidenceCommentChanged();
}

void BrowserWindowState::releaseCapture()
{
    // Each setter emits before the next one runs, so directly connected slots see the steps in
    // between. Busy is cleared last: when isBusyChanged arrives, navigation is open and the
    // screenshot flag is down.
    setCanNavigate(true);
    setIsScreenshot(false);
    setIsBusy(false);
}
