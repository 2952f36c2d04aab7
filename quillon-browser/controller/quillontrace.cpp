// The autoscroll diagnostics trace, the options record and the review tree's
// path tests.
#include "controller/quillon.h"
#include "controller/capture/autoscrollfinish.h"
#include "controller/end/sessionend.h"
#include "controller/capture/capturereadiness.h"

#include "capture/capturelog.h"
#include "session/storage.h"

#include <QDir>

namespace {

// File names on Linux differ by letter case.
constexpr Qt::CaseSensitivity PathCase = Qt::CaseSensitive;

// isSameOrInside() compares plain text, so both of its arguments must come through here:
// "/cases/x/../A-1/" becomes "/cases/A-1". An empty path stays empty.
QString treePath(const QString &path)
{
    return QDir::cleanPath(QDir::fromNativeSeparators(path));
}

// Whole path segments: "/cases/A-1" does not contain "/cases/A-10".
bool isSameOrInside(const QString &path, const QString &folder)
{
    // Without this test an empty folder would get the prefix "/" and contain every absolute path.
    if (path.isEmpty() || folder.isEmpty())
        return false;
    if (path.compare(folder, PathCase) == 0)
        return true;
    // A root such as "/" keeps its single slash; a second one would give "//", which "/cases" does
    // not start with.
    const QString prefix = folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
    return path.startsWith(prefix, PathCase);
}

QString yesNo(bool value)
{
    return value ? QStringLiteral("Yes") : QStringLiteral("No");
}

// An unlisted number is kept visible in the record: 5 gives "Unknown (5)".
QString scrollDirectionText(int direction)
{
    switch (direction) {
    case -1:
        return QStringLiteral("Up");
    case 0:
        return QStringLiteral("Smart");
    case 1:
        return QStringLiteral("Down");
    default:
        return QStringLiteral("Unknown (%1)").arg(direction);
    }
}

} // namespace

void Quillon::traceElementAutoscroll(QString stage, qlonglong attempt, QVariantMap state)
{
    // A trace must never interrupt the capture it describes.
    try {
        // More than tracing: m_autoscrollFinish is told of the dispatch even when info logging is
        // off. Negative attempts are not passed on.
        if (attempt >= 0 && stage == QLatin1String("capture-dispatch"))
            m_autoscrollFinish->dispatched(attempt);
        // take() learns whether info logging is on and may return no line, in which case nothing
        // is written.
        const std::optional<QString> line =
            m_autoscrollTrace.take(stage, attempt, state, autoscrollTraceFlags(),
                                   lcBrowserCapture().isInfoEnabled());
        if (line)
            qCInfo(lcBrowserCapture).noquote() << *line;
    } catch (...) {
    }
}

AutoscrollTrace::Flags Quillon::autoscrollTraceFlags() const
{
    AutoscrollTrace::Flags flags;
    flags.busy = m_windowState.isBusy();
    flags.screenshot = m_windowState.isScreenshot();
    flags.canNavigate = m_windowState.canNavigate();
    flags.ending = m_sessionEnd->ending();
    flags.zoomPreparationPending = m_readiness->zoomPending();
    flags.consentWaiting = m_readiness->consentWaiting();
    return flags;
}

// Auto-close is not a parameter; it is read from the window state, so the entry shows its value at
// the moment of the call.
void Quillon::recordAutoscrollOptions(QVariant webLeft, QVariant webRight, bool elementScroll,
                                      bool scrollOnly, bool pageshot, bool source, bool expand,
                                      bool download, int scrollDir)
{
    const QString text =
        QStringLiteral("Autoscroll options selected: Mode: %1; Scroll only: %2; Page shots: %3; "
                       "Source code: %4; Expand comments/replies: %5; Download documents: %6; "
                       "Scroll direction: %7; Close acquisition when done: %8")
            .arg(elementScroll ? QStringLiteral("Element") : QStringLiteral("Page"),
                 yesNo(scrollOnly), yesNo(pageshot), yesNo(source), yesNo(expand), yesNo(download),
                 scrollDirectionText(scrollDir), yesNo(m_windowState.autoclose()));
    userAction(text, webLeft, webRight);
}

// True for the acquisition folder and the folders above it. With the acquisition in "/cases/A-1",
// "/cases" is expanded and "/cases/A-1/img" is not.
bool Quillon::needExpandTree(QString path)
{
    return isSameOrInside(treePath(m_services.storage()->AcquisitionDirecotry()), treePath(path));
}

// The same test with its arguments swapped: "/cases/A-1" and "/cases/A-1/img" are visible, while
// "/cases" and the neighbour "/cases/A-10" are not.
bool Quillon::isTreeNodeVisible(QString path)
{
    return isSameOrInside(treePath(path), treePath(m_services.storage()->AcquisitionDirecotry()));
}
