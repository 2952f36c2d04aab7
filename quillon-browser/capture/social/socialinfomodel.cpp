#include "socialinfomodel.h"

#include <QtConcurrent/QtConcurrentRun>
#include <QtWebEngineQuick/private/qquickwebengineview_p.h>

#include <QThread>
#include <QWebEngineLoadingInfo>

namespace {

// The capture's budget: the worker's wait never outlasts it.
constexpr int CaptureTimeoutMs = 2500;

} // namespace

SocialInfoModel::SocialInfoModel(QObject *parent)
    : QObject(parent)
{
}

SocialInfoModel::~SocialInfoModel()
{
    releaseWork();
}

void SocialInfoModel::setRules(const SocialMetadataRules &rules, SocialMetadataReader reader,
                               bool enabled)
{
    cancel();
    m_rules = rules;
    m_reader = std::move(reader);
    m_available = enabled;
    emit stateChanged();
}

bool SocialInfoModel::inspect(QObject *view)
{
    if (m_busy || !m_available || QThread::currentThread() != thread())
        return false;
    cancel();
    auto *webView = qobject_cast<QQuickWebEngineView *>(view);
    const QString scheme = webView ? webView->url().scheme() : QString();
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https")) {
        m_error = tr("The active page is not available.");
        emit stateChanged();
        return false;
    }
    m_view = webView;
    m_url = webView->url();
    m_watchGuard = new QObject(this);
    watch(webView);
    startWork(SocialPostCapture::start(webView, m_url, m_watchGuard, CaptureTimeoutMs));
    return true;
}

void SocialInfoModel::cancel()
{
    ++m_generation;
    releaseWork();
    m_rows.clear();
    m_error.clear();
    emit stateChanged();
}

// Any page change of the inspected view makes a running or shown result stale.
void SocialInfoModel::watch(QQuickWebEngineView *view)
{
    connect(view, &QQuickWebEngineView::urlChanged, m_watchGuard,
            [this] { cancelAndInvalidate(); });
    connect(view, &QObject::destroyed, m_watchGuard, [this] { cancelAndInvalidate(); });
    connect(view, &QQuickWebEngineView::renderProcessTerminated, m_watchGuard,
            [this] { cancelAndInvalidate(); });
    connect(view, &QQuickWebEngineView::loadingChanged, m_watchGuard,
            [this](const QWebEngineLoadingInfo &info) {
                if (info.status() == QWebEngineLoadingInfo::LoadStartedStatus)
                    cancelAndInvalidate();
            });
}

void SocialInfoModel::startWork(QSharedPointer<SocialPostCapture::Ticket> ticket)
{
    const quint64 generation = m_generation;
    const SocialMetadataRules rules = m_rules;
    const SocialMetadataReader reader = m_reader;
    m_ticket = ticket;
    m_busy = true;
    emit stateChanged();
    auto *watcher = new QFutureWatcher<Result>(this);
    connect(watcher, &QFutureWatcherBase::finished, this,
            [this, watcher, generation] { onWorkFinished(watcher, generation); });
    watcher->setFuture(QtConcurrent::run(&SocialInfoModel::work, rules, reader, ticket));
}

void SocialInfoModel::releaseWork()
{
    if (m_ticket) {
        // Ends the worker's wait at once.
        m_ticket->finish(QStringLiteral("capture_cancelled"), QJsonObject());
        m_ticket.reset();
    }
    delete m_watchGuard;
    m_watchGuard = nullptr;
    m_view.clear();
    m_url.clear();
}

void SocialInfoModel::onWorkFinished(QFutureWatcher<Result> *watcher, quint64 generation)
{
    Result result;
    try {
        result = watcher->result();
    } catch (...) {
        result = {{}, tr("Social information could not be read.")};
    }
    watcher->deleteLater();
    m_busy = false;
    if (generation == m_generation) {
        if (showsInspectedPage()) {
            m_rows = result.rows;
            m_error = result.error;
            // The watch stays: a later navigation still withdraws the shown result.
            m_ticket.reset();
        } else {
            cancelAndInvalidate();
        }
    }
    emit stateChanged();
}

void SocialInfoModel::cancelAndInvalidate()
{
    cancel();
    emit invalidated();
}

bool SocialInfoModel::showsInspectedPage() const
{
    return m_view && m_view->url() == m_url && !m_view->isLoading();
}
