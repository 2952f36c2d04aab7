/*
 * Turns HTML into text by running a small script in a hidden page. parseText() takes the lock,
 * queues runOnPage() to the application object's thread and sleeps in waitFor() until the script's
 * callback fills the shared state. The lock is held through the wait, so callers take turns.
 */
#include "htmltextextractor.h"

#include "webengine/consolecapturepage.h"

#include "foundation/scriptliteral.h"

#include <QCoreApplication>
#include <QDebug>
#include <QMutexLocker>
#include <QPointer>
#include <QVariant>
#include <QWaitCondition>

// Shared by the waiting caller and the main-thread callback, so that a callback
// arriving after the caller gave up still writes into a live object.
struct HtmlParseState
{
    QMutex mutex;
    QWaitCondition wake;
    QString result;
    QString console;
    bool done = false;

    // Releases the waiter without a result when the script cannot be run.
    void finish()
    {
        QMutexLocker locker(&mutex);
        done = true;
        wake.wakeAll();
    }
};

namespace {

constexpr int waitStepMs = 100;
// 300 waits of 100 ms make the limit of about 30 s.
constexpr int maxWaits = 300;

} // namespace

HtmlTextExtractor::HtmlTextExtractor(QObject *parent)
    : QObject(parent)
{
    m_page = new ConsoleCapturePage([this](const QString &text) { lastConsoleText = text; }, this);
    m_page->setHtml(QStringLiteral("<html><body></body></html>"));
}

HtmlTextExtractor::~HtmlTextExtractor()
{
    stop();
    // Deleted here, not left to the QObject parent, which would do it after lastConsoleText, the
    // hook's target, is gone.
    delete m_page;
}

void HtmlTextExtractor::stop()
{
    stopped = true;
}

bool HtmlTextExtractor::isStopped() const
{
    return stopped;
}

QString HtmlTextExtractor::scriptFor(const QByteArray &html)
{
    // The last expression's value is what runJavaScript() hands to its callback, so it must stay
    // last.
    return QStringLiteral("var norvaParser = new DOMParser();\n"
                          "var norvaSource = %1;\n"
                          "var norvaDocument = norvaParser.parseFromString("
                          "JSON.parse(JSON.stringify(norvaSource)), \"text/html\");\n"
                          "norvaDocument.body.innerText;")
        .arg(ScriptLiteral::string(QString::fromUtf8(html)));
}

QString HtmlTextExtractor::parseText(const QByteArray &html)
{
    if (stopped || !m_page)
        return QString();
    const QString script = scriptFor(html);
    QMutexLocker one(&parseLock);
    // Asked again because stop() may have come while this call waited for the lock.
    if (stopped || !m_page || !QCoreApplication::instance())
        return QString();
    auto state = std::make_shared<HtmlParseState>();
    QPointer<HtmlTextExtractor> guarded(this);
    // The queued call needs a running main event loop; calling parseText() on that thread would
    // block the loop until the time-out.
    const bool posted = QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [guarded, state, script] {
            if (guarded)
                guarded->runOnPage(state, script);
            else
                state->finish();
        },
        Qt::QueuedConnection);
    return posted ? waitFor(state) : QString();
}

// Main thread.
void HtmlTextExtractor::runOnPage(const std::shared_ptr<HtmlParseState> &state,
                                  const QString &script)
{
    if (stopped || !m_page) {
        state->finish();
        return;
    }
    // Cleared so that an earlier run's message is not taken for this one's.
    lastConsoleText.clear();
    QPointer<HtmlTextExtractor> guarded(this);
    m_page->runJavaScript(script, 0, [guarded, state](const QVariant &value) {
        QMutexLocker locker(&state->mutex);
        if (value.isValid())
            state->result = value.toString();
        if (guarded)
            state->console = guarded->lastConsoleText;
        state->done = true;
        state->wake.wakeAll();
    });
}

QString HtmlTextExtractor::waitFor(const std::shared_ptr<HtmlParseState> &state)
{
    QMutexLocker locker(&state->mutex);
    // The wait frees the mutex, letting the callback write. stop() does not signal wake, so the
    // 100 ms step is what notices it.
    for (int waits = 0; !state->done && !stopped && waits < maxWaits; ++waits)
        state->wake.wait(&state->mutex, waitStepMs);
    // Tested before stopped, so a finished result is still returned after stop().
    if (state->done)
        return state->result.isEmpty() ? state->console : state->result;
    if (!stopped)
        qWarning() << "HTML text parsing timed out";
    return QString();
}
