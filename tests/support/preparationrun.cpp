/*
 * Drives a capture session through a preparation and the page autoscroll after it. open() comes
 * first and gives each view its page; prepare() then hands the views and the grid to the slot with
 * a callback from the probe. The answers gather in that probe, and the waiting methods poll it or
 * a log until a condition holds.
 */
#include "preparationrun.h"

#include "logcapture.h"

#include "controller/quillon.h"
#include "capture/preparation/evidencebaseline.h"

#include "capture/vevovovir.h"
#include "session/sessioninfo.h"

#include <QDir>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QSharedPointer>
#include <QThread>

namespace {

// Taller than the view: there is something to scroll.
QByteArray pageOf(const QByteArray &title)
{
    return "<!doctype html><html><head><title>" + title
           + "</title></head><body style=\"margin:0;background:#2a6\">"
             "<div style=\"height:1800px\">"
           + title + "</div></body></html>";
}

CaptureSession::Options optionsWith(int views)
{
    CaptureSession::Options options;
    options.views = views;
    return options;
}

} // namespace

const QString PreparationRun::EngineStarted = QStringLiteral("pageshot getScrollAndHeight");

PreparationRun::PreparationRun(int views)
    : session(optionsWith(views))
{
}

bool PreparationRun::open()
{
    if (!session.isValid())
        return false;
    leftUrl = session.servePage(QStringLiteral("/left.html"), pageOf("Left page"));
    rightUrl = session.servePage(QStringLiteral("/right.html"), pageOf("Right page"));
    // The right page is served in any case, but loaded only when the session has a second view.
    return session.load(session.left(), leftUrl)
           && (!session.right() || session.load(session.right(), rightUrl));
}

Quillon *PreparationRun::quillon() const
{
    return session.quillon();
}

Vevovovir *PreparationRun::engine() const
{
    return session.quillon()->vevovovir();
}

QString PreparationRun::evidenceId()
{
    return session.fixture().session()->evidenceId();
}

void PreparationRun::prepare(QObject *left, QObject *right)
{
    // The slot takes its objects as QVariants, so each pointer is wrapped as a plain QObject
    // pointer. The call does not wait for the answer; waitForAnswers() does.
    quillon()->prepareAutoscrollCapture(QVariant::fromValue(left), QVariant::fromValue(right),
                                        QVariant::fromValue<QObject *>(session.grid()),
                                        probe.callback(session.fixture().engine()));
}

void PreparationRun::prepare()
{
    prepare(session.left(), session.right());
}

bool PreparationRun::waitForAnswers(int count)
{
    // More answers than asked for also end the wait, so a test that needs an exact number must
    // compare the list afterwards.
    return CaptureSession::waitFor([&] { return probe.answers.size() >= count; });
}

bool PreparationRun::prepareReady()
{
    prepare();
    // The whole list is compared: a refusal fails, and so does a second answer that has arrived by
    // then, since {true, true} is not {true}.
    return waitForAnswers(1) && probe.answers == QList<bool>{true};
}

void PreparationRun::startPageshot()
{
    // Only the left view is passed; the second argument stays an invalid QVariant even in a
    // session with two views.
    engine()->fullPageshot(QVariant::fromValue<QObject *>(session.left()), QVariant(),
                           QVariant::fromValue<QObject *>(session.grid()));
}

void PreparationRun::finishSoon()
{
    engine()->setPageShotRetriesMax(0);
}

QStringList PreparationRun::evidenceFiles(const QString &id) const
{
    // Only names that begin with the id are listed, sorted by name so that tests can compare the
    // list as a whole. A missing folder gives an empty list.
    return QDir(session.evidenceDirectory() + QLatin1Char('/') + id)
        .entryList({id + QLatin1Char('*')}, QDir::Files, QDir::Name);
}

bool PreparationRun::baselineValid(const QString &id, quint64 generation) const
{
    // A fresh object carrying just the id and the generation is enough to ask with; it is not the
    // stored baseline itself.
    auto probeBaseline = QSharedPointer<EvidenceBaseline>::create();
    probeBaseline->evidenceId = id;
    probeBaseline->generation = generation;
    return quillon()->isBaselineStillValid(probeBaseline);
}

void PreparationRun::nextMillisecond()
{
    // A sleep of 2 ms carries the clock past at least one millisecond boundary, wherever in the
    // current millisecond it starts.
    QThread::msleep(2);
}

qsizetype PreparationRun::firstIndexOf(const QStringList &lines, const QString &text)
{
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (lines.at(i).contains(text))
            return i;
    }
    return -1;
}

bool PreparationRun::waitForMessage(const LogCapture &log, const QString &text)
{
    // The log is searched afresh at each poll, so a message captured before this call counts as
    // well.
    return CaptureSession::waitFor([&] { return !log.messagesContaining(text).isEmpty(); });
}
