/*
 * Drives autoscroll captures on a served test page and tells from log lines how they went. The
 * constructor loads the page into the session's left view; start or startScrollOnly then sets the
 * engine's parameters and launches the run through fullPageshot. The waits and queries read m_log,
 * which nothing here clears, so a second run on the same object would find the lines of the first.
 */
#include "autoscrollrun.h"

#include "controller/quillon.h"

#include "capture/vevovovir.h"
#include "session/sessioninfo.h"

#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QQuickItem>
#include <QThread>

namespace {

const QByteArray RunPage =
    "<!doctype html><html><head><title>Run page</title></head>"
    "<body style=\"margin:0\"><div style=\"height:1400px;background:#3a6\">run page</div>"
    "</body></html>";

// The engine looks again and again whether a page's bottom still grows; the
// test pages never grow, one look is enough.
void shortenBottomChecks(Vevovovir *engine)
{
    engine->setPageShotRetriesMax(0);
}

// A null pointer becomes an invalid variant, not a valid one that holds a null object.
QVariant objectOf(QObject *object)
{
    return object ? QVariant::fromValue(object) : QVariant();
}

} // namespace

AutoscrollRun::AutoscrollRun()
{
    // The page is served and loaded only when the session is valid, so m_valid covers all three
    // steps.
    m_valid = m_session.isValid()
              && m_session.load(m_session.left(),
                                m_session.servePage(QStringLiteral("/run"), RunPage));
}

bool AutoscrollRun::isValid() const
{
    return m_valid;
}

CaptureSession &AutoscrollRun::session()
{
    return m_session;
}

Quillon *AutoscrollRun::quillon() const
{
    return m_session.quillon();
}

QString AutoscrollRun::start(bool screenshots, bool source)
{
    Vevovovir *engine = m_session.quillon()->vevovovir();
    engine->setAutoScrollParameters(screenshots, source, false, false, false, 1);
    engine->fullPageshot(objectOf(m_session.left()), QVariant(), objectOf(m_session.grid()));
    shortenBottomChecks(engine);
    // This id is what isFinalised takes later to look for the run's package.
    return m_session.fixture().session()->evidenceId();
}

void AutoscrollRun::startScrollOnly(bool expand)
{
    Vevovovir *engine = m_session.quillon()->vevovovir();
    engine->setJustScroll(1);
    engine->setAutoScrollParameters(false, false, expand, false, false, 0);
    // Where start hands over the session's grid, this run passes an invalid variant.
    engine->fullPageshot(objectOf(m_session.left()), QVariant(), QVariant());
    shortenBottomChecks(engine);
}

bool AutoscrollRun::waitUntilScrolling()
{
    return CaptureSession::waitFor([this] {
        return !m_log.messagesContaining(QStringLiteral("Autoscroll capture run=")).isEmpty();
    });
}

bool AutoscrollRun::waitUntilFinished(int timeoutMs)
{
    // waitFor's own loop is one level above this one.
    const int ownLevel = QThread::currentThread()->loopLevel() + 1;
    return CaptureSession::waitFor(
        [this, ownLevel] {
            // A finishing line in the log is not enough, as it can be written while a nested event
            // loop is still running. Called at level 1, ownLevel is 2; a nested loop raises the
            // level to 3, and the wait goes on until that loop has returned.
            return !finishingStages().isEmpty()
                   && QThread::currentThread()->loopLevel() <= ownLevel;
        },
        timeoutMs);
}

bool AutoscrollRun::isFinalised(const QString &evidenceId) const
{
    return QFileInfo::exists(m_session.evidenceDirectory() + QLatin1Char('/') + evidenceId
                             + QStringLiteral(".zip"));
}

const LogCapture &AutoscrollRun::log() const
{
    return m_log;
}

QStringList AutoscrollRun::finishingStages() const
{
    QStringList stages;
    for (const QString &line : m_log.messagesInCategory(QStringLiteral("sablonet.browser.capture"))) {
        // Fields are split at single spaces and counted from 0, so a line "ElementAutoscroll a
        // native-finalize b" gives native-finalize. The prefix tests below also accept longer
        // stage names.
        const QString stage = line.section(QLatin1Char(' '), 2, 2);
        if (line.startsWith(QLatin1String("ElementAutoscroll "))
            && (stage.startsWith(QLatin1String("native-finalize"))
                || stage.startsWith(QLatin1String("native-just-scroll"))))
            stages << stage;
    }
    return stages;
}

QList<int> AutoscrollRun::endReasons() const
{
    QList<int> reasons;
    for (const QString &line :
         m_log.messagesContaining(QStringLiteral("acquisition_end_requested"))) {
        // ActionAudit {...}: the audit record is the line's JSON object.
        const QJsonObject record =
            QJsonDocument::fromJson(line.mid(line.indexOf(QLatin1Char('{'))).toUtf8()).object();
        // Without this check a record that has no reason code would be listed as reason 0. Text
        // that does not parse gives an empty object and is skipped here too.
        if (record.contains(QStringLiteral("reasonCode")))
            reasons << record.value(QStringLiteral("reasonCode")).toInt();
    }
    return reasons;
}
