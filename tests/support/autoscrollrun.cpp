#include "autoscrollrun.h"

#include "logcapture.h"

#include "controller/quillon.h"
#include "pagepreparation/evidencebaseline.h"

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

const QString AutoscrollRun::EngineStarted = QStringLiteral("pageshot getScrollAndHeight");

AutoscrollRun::AutoscrollRun(int views)
    : session(optionsWith(views))
{
}

bool AutoscrollRun::open()
{
    if (!session.isValid())
        return false;
    leftUrl = session.servePage(QStringLiteral("/left.html"), pageOf("Left page"));
    rightUrl = session.servePage(QStringLiteral("/right.html"), pageOf("Right page"));
    return session.load(session.left(), leftUrl)
           && (!session.right() || session.load(session.right(), rightUrl));
}

Quillon *AutoscrollRun::quillon() const
{
    return session.quillon();
}

Vevovovir *AutoscrollRun::engine() const
{
    return session.quillon()->vevovovir();
}

QString AutoscrollRun::evidenceId()
{
    return session.fixture().session()->evidenceId();
}

void AutoscrollRun::prepare(QObject *left, QObject *right)
{
    quillon()->prepareAutoscrollCapture(QVariant::fromValue(left), QVariant::fromValue(right),
                                        QVariant::fromValue<QObject *>(session.grid()),
                                        probe.callback(session.fixture().engine()));
}

void AutoscrollRun::prepare()
{
    prepare(session.left(), session.right());
}

bool AutoscrollRun::waitForAnswers(int count)
{
    return CaptureSession::waitFor([&] { return probe.answers.size() >= count; });
}

bool AutoscrollRun::prepareReady()
{
    prepare();
    return waitForAnswers(1) && probe.answers == QList<bool>{true};
}

void AutoscrollRun::startPageshot()
{
    engine()->fullPageshot(QVariant::fromValue<QObject *>(session.left()), QVariant(),
                           QVariant::fromValue<QObject *>(session.grid()));
}

void AutoscrollRun::finishSoon()
{
    engine()->setPageShotRetriesMax(0);
}

QStringList AutoscrollRun::evidenceFiles(const QString &id) const
{
    return QDir(session.evidenceDirectory() + QLatin1Char('/') + id)
        .entryList({id + QLatin1Char('*')}, QDir::Files, QDir::Name);
}

bool AutoscrollRun::baselineValid(const QString &id, quint64 generation) const
{
    auto probeBaseline = QSharedPointer<EvidenceBaseline>::create();
    probeBaseline->evidenceId = id;
    probeBaseline->generation = generation;
    return quillon()->isBaselineStillValid(probeBaseline);
}

void AutoscrollRun::nextMillisecond()
{
    QThread::msleep(2);
}

qsizetype AutoscrollRun::firstIndexOf(const QStringList &lines, const QString &text)
{
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (lines.at(i).contains(text))
            return i;
    }
    return -1;
}

bool AutoscrollRun::waitForMessage(const LogCapture &log, const QString &text)
{
    return CaptureSession::waitFor([&] { return !log.messagesContaining(text).isEmpty(); });
}
