#include "enginebridge/cookiechangeobserver.h"

#include "enginebridge/observedprofile.h"
#include "enginebridge/setcookielinefeed.h"

#include <QElapsedTimer>
#include <QMetaEnum>

#include <QWebEngineCookieStore>

namespace {

// How far apart in time a Set-Cookie line or a deletion request and the signal it explains
// can arrive. Both come from the same network event as the signal, a few milliseconds
// apart; a line taken from further away could be that of a later change of the same cookie
// made by a script. Within the time, a signal takes the line that arrived closest to it:
// responses that change one cookie in quick succession are told apart by their times.
// Measured between the arrivals, not up to the classification, which a busy event loop
// may hold back past the settle interval.
constexpr qint64 retentionMs = 3000;

bool withinRetention(qint64 aMs, qint64 bMs)
{
    return qAbs(aMs - bMs) <= retentionMs;
}

// The default path of a cookie set by a response for the URL: the URL's path up to, not
// including, its last slash; "/" when that leaves nothing.
QString defaultPath(const QUrl &url)
{
    const QString path = url.path();
    const int slash = path.lastIndexOf(QLatin1Char('/'));
    if (!path.startsWith(QLatin1Char('/')) || slash <= 0)
        return QStringLiteral("/");
    return path.left(slash);
}

// The cookie a Set-Cookie line names, with the domain and path the engine stores.
QNetworkCookie storedFormOf(QNetworkCookie cookie, const QUrl &url)
{
    QString domain = cookie.domain();
    if (domain.isEmpty()) {
        domain = url.host().toLower();
    } else {
        if (domain.startsWith(QLatin1Char('.')))
            domain.remove(0, 1);
        domain = QLatin1Char('.') + domain.toLower();
    }
    cookie.setDomain(domain);
    if (!cookie.path().startsWith(QLatin1Char('/')))
        cookie.setPath(defaultPath(url));
    return cookie;
}

QNetworkCookie withDomainOf(QNetworkCookie cookie, const QUrl &origin)
{
    if (cookie.domain().isEmpty())
        cookie.setDomain(origin.host().toLower());
    if (cookie.path().isEmpty())
        cookie.setPath(QStringLiteral("/"));
    return cookie;
}

} // namespace

CookieChangeObserver::CookieChangeObserver(QWebEngineCookieStore *store, QObject *parent)
    : QObject(parent)
    , m_store(store)
{
    auto timer = std::make_shared<QElapsedTimer>();
    timer->start();
    m_clock = [timer] { return timer->elapsed(); };
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, [this] { process(false); });
    if (!store)
        return;
    connect(store, &QWebEngineCookieStore::cookieAdded, this,
            [this](const QNetworkCookie &cookie) { enqueue(cookie, false); });
    connect(store, &QWebEngineCookieStore::cookieRemoved, this,
            [this](const QNetworkCookie &cookie) { enqueue(cookie, true); });
    // The store's last signals are not lost with its profile.
    connect(store, &QObject::destroyed, this, &CookieChangeObserver::flush);
}

CookieChangeObserver::CookieChangeObserver(QObject *profile, QObject *parent)
    : CookieChangeObserver(ObservedProfile::cookieStoreOf(profile), parent)
{
    if (!m_store)
        return;
    ObservedProfile::ensureRegistered(profile);
    auto *feed = new SetCookieLineFeed(profile, this);
    connect(feed, &SetCookieLineFeed::setCookieLinesReceived, this,
            &CookieChangeObserver::noteSetCookieLines);
}

QString CookieChangeObserver::causeName(int cause)
{
    const char *key = QMetaEnum::fromType<CookieChangeCause>().valueToKey(cause);
    return key ? QString::fromLatin1(key) : QStringLiteral("UNKNOWN");
}

QString CookieChangeObserver::fidelityName(CauseFidelity fidelity)
{
    switch (fidelity) {
    case CauseFidelity::Observed: return QStringLiteral("observed");
    case CauseFidelity::Inferred: return QStringLiteral("inferred");
    case CauseFidelity::Requested: return QStringLiteral("requested");
    case CauseFidelity::Unknown: break;
    }
    return QStringLiteral("unknown");
}

EngineFidelityMarks CookieChangeObserver::causeMarks(CauseFidelity fidelity)
{
    switch (fidelity) {
    case CauseFidelity::Observed: return {};
    // The engine does not confirm that the removal was the one asked for.
    case CauseFidelity::Requested:
    case CauseFidelity::Inferred: return {EngineFidelity::CookieChangeCauseInferred};
    case CauseFidelity::Unknown: break;
    }
    return {EngineFidelity::CookieChangeCauseUnknown};
}

void CookieChangeObserver::setSettleInterval(int milliseconds)
{
    m_settleMs = qMax(0, milliseconds);
}

void CookieChangeObserver::setClock(Clock clock)
{
    m_clock = std::move(clock);
}

void CookieChangeObserver::noteSetCookieLines(const QUrl &url, const QList<QByteArray> &lines,
                                              const QDateTime &receivedAt)
{
    forgetOldEntries();
    for (const QByteArray &line : lines) {
        for (const QNetworkCookie &parsed : QNetworkCookie::parseCookies(line)) {
            const QNetworkCookie cookie = storedFormOf(parsed, url);
            SetCookieLine entry;
            entry.key = EngineCookie::fromNetworkCookie(cookie).equivalenceKey();
            entry.value = cookie.value();
            entry.expires = !cookie.isSessionCookie() && cookie.expirationDate() <= receivedAt;
            entry.url = url;
            entry.arrivedMs = m_clock();
            m_setCookieLines.append(entry);
        }
    }
}

void CookieChangeObserver::deleteCookie(const QNetworkCookie &cookie, const QUrl &origin)
{
    if (!m_store)
        return;
    forgetOldEntries();
    const EngineCookie target = EngineCookie::fromNetworkCookie(withDomainOf(cookie, origin));
    m_requestedDeletions.insert(target.equivalenceKey(), m_clock());
    m_store->deleteCookie(cookie, origin);
}

void CookieChangeObserver::flush()
{
    process(true);
}

void CookieChangeObserver::enqueue(const QNetworkCookie &cookie, bool removed)
{
    Notification notification;
    notification.cookie = EngineCookie::fromNetworkCookie(cookie);
    notification.removed = removed;
    notification.observedAtUtc = QDateTime::currentDateTimeUtc();
    notification.arrivedMs = m_clock();
    m_held.append(notification);
    if (!m_timer.isActive())
        m_timer.start(m_settleMs);
}

// Classifies held signals whose settle interval has passed (all of them when asked), oldest
// first, and re-arms the timer for the rest.
// A receiver that turns an event loop may bring this back in: the outer call goes on.
void CookieChangeObserver::process(bool all)
{
    if (m_processing)
        return;
    m_processing = true;
    const QPointer<CookieChangeObserver> alive(this);
    const qint64 passEndsMs = m_clock() + PassBudgetMs;
    while (!m_held.isEmpty()) {
        const qint64 due = m_held.first().arrivedMs + m_settleMs;
        if (!all && due > m_clock()) {
            m_timer.start(int(due - m_clock()));
            break;
        }
        // A burst of changes is handed on over several passes, so that the receivers'
        // work never holds the GUI thread for long.
        if (!all && m_clock() >= passEndsMs) {
            m_timer.start(0);
            break;
        }
        const int used = resolveHead();
        if (!alive)
            return;
        m_held.erase(m_held.begin(), m_held.begin() + used);
    }
    m_processing = false;
}

// Emits the change of the oldest held signal (and of its partner); returns how many
// signals it used.
int CookieChangeObserver::resolveHead()
{
    const Notification head = m_held.first();
    const QByteArray key = head.cookie.equivalenceKey();
    if (!head.removed) {
        emitInsertion(head, QStringLiteral("the store signals an addition only for an insertion"));
        return 1;
    }
    // A deletion followed by a new cookie of the same name (in one response, say) looks like
    // an overwrite; the deletion's own Set-Cookie line or request tells them apart.
    const int line = nearestLine(key, head.arrivedMs);
    const bool deleted = requestedDeletion(key, head.arrivedMs)
                         || (line >= 0 && m_setCookieLines.at(line).expires);
    if (!deleted && m_held.size() > 1 && !m_held.at(1).removed
        && m_held.at(1).cookie.equivalenceKey() == key) {
        const Notification addition = m_held.at(1);
        CauseEvidence evidence{CauseFidelity::Inferred,
                               QStringLiteral("a removal followed at once by an addition of the "
                                              "same cookie"),
                               head.observedAtUtc, {}, {}};
        const QPointer<CookieChangeObserver> alive(this);
        emitChange(head.cookie, OVERWRITE, evidence);
        if (alive)
            emitInsertion(addition, QStringLiteral("the replacement of an overwritten cookie"));
        return 2;
    }
    resolveRemoval(head);
    return 1;
}

void CookieChangeObserver::resolveRemoval(const Notification &removal)
{
    const QByteArray key = removal.cookie.equivalenceKey();
    CauseEvidence evidence{CauseFidelity::Unknown,
                           QStringLiteral("the store's removal signal carries no cause"),
                           removal.observedAtUtc, {}, {}};
    CookieChangeCause cause = UNKNOWN;
    if (requestedDeletion(key, removal.arrivedMs)) {
        m_requestedDeletions.remove(key);
        cause = EXPLICIT;
        evidence.fidelity = CauseFidelity::Requested;
        evidence.basis = QStringLiteral("deleted through this layer's deleteCookie");
    } else if (removal.cookie.isPersistent()
               && removal.cookie.expirationDate() <= removal.observedAtUtc) {
        cause = EXPIRED;
        evidence.fidelity = CauseFidelity::Inferred;
        evidence.basis = QStringLiteral("the removed cookie's expiry had passed");
    } else if (const int line = nearestLine(key, removal.arrivedMs);
               line >= 0 && m_setCookieLines.at(line).expires) {
        cause = EXPIRED_OVERWRITE;
        evidence.fidelity = CauseFidelity::Inferred;
        evidence.basis = QStringLiteral("a Set-Cookie line of the response set it to expire");
        evidence.setCookieUrl = takeLine(line);
    }
    emitChange(removal.cookie, cause, evidence);
}

void CookieChangeObserver::emitInsertion(const Notification &addition, const QString &basis)
{
    EngineCookie cookie = addition.cookie;
    CauseEvidence evidence{CauseFidelity::Observed, basis, addition.observedAtUtc, {}, {}};
    const QByteArray value = cookie.value();
    const int line = nearestLine(cookie.equivalenceKey(), addition.arrivedMs, &value);
    if (line >= 0) {
        evidence.setCookieUrl = takeLine(line);
        cookie.markSetByHttpResponse();
    }
    emitChange(cookie, INSERTED, evidence);
}

void CookieChangeObserver::emitChange(const EngineCookie &cookie, CookieChangeCause cause,
                                      CauseEvidence evidence)
{
    evidence.marks = cookie.fidelityMarks();
    for (const EngineFidelity mark : causeMarks(evidence.fidelity))
        addEngineFidelity(evidence.marks, mark);
    emit cookieChanged(cookie, cause, evidence);
}

int CookieChangeObserver::nearestLine(const QByteArray &key, qint64 atMs,
                                      const QByteArray *value)
{
    forgetOldEntries();
    int nearest = -1;
    qint64 nearestDistance = 0;
    for (int index = 0; index < m_setCookieLines.size(); ++index) {
        const SetCookieLine &line = m_setCookieLines.at(index);
        if (line.key != key || (value && (line.expires || line.value != *value))
            || !withinRetention(line.arrivedMs, atMs))
            continue;
        const qint64 distance = qAbs(line.arrivedMs - atMs);
        if (nearest < 0 || distance < nearestDistance) {
            nearest = index;
            nearestDistance = distance;
        }
    }
    return nearest;
}

QUrl CookieChangeObserver::takeLine(int index)
{
    return m_setCookieLines.takeAt(index).url;
}

bool CookieChangeObserver::requestedDeletion(const QByteArray &key, qint64 atMs) const
{
    const auto request = m_requestedDeletions.constFind(key);
    return request != m_requestedDeletions.cend() && withinRetention(request.value(), atMs);
}

// Keeps what the oldest held signal, or one arriving now, may still take.
void CookieChangeObserver::forgetOldEntries()
{
    const qint64 since = m_held.isEmpty() ? m_clock() : m_held.first().arrivedMs;
    const qint64 oldest = since - retentionMs;
    m_setCookieLines.removeIf([oldest](const SetCookieLine &line) {
        return line.arrivedMs < oldest;
    });
    m_requestedDeletions.removeIf([oldest](const QHash<QByteArray, qint64>::iterator &it) {
        return it.value() < oldest;
    });
}
