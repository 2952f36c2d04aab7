#pragma once

#include "enginebridge/enginecookie.h"
#include "vevovovirlib_global.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QUrl>

#include <functional>

class QWebEngineCookieStore;

// Turns the Qt store's cookieAdded/cookieRemoved signals into cookie changes with the
// engine's change causes. The store reports an insertion as an addition and every other
// cause as a bare removal, so the cause of a removal is worked out here and each change
// says how it was found (CauseFidelity):
// - an addition is INSERTED (observed: the store adds only on insertion);
// - a removal followed at once by an addition of the same cookie is OVERWRITE, then the
//   addition INSERTED (inferred: the engine replaces a cookie this way), unless the removal
//   is known as a deletion of its own (below);
// - a removal of a cookie deleted through deleteCookie() is EXPLICIT (requested here);
// - a removal of a cookie whose expiry had passed is EXPIRED (inferred);
// - a removal whose Set-Cookie line (the line of the cookie that arrived closest in time)
//   expires the cookie is EXPIRED_OVERWRITE (inferred; lines come from noteSetCookieLines,
//   which an observer made for a profile feeds itself from the responses of the profile's
//   observed pages);
// - any other removal is UNKNOWN: a script's deletion, an eviction and a cleared store look
//   alike in the store's signal. UNKNOWN_DELETION is never claimed.
// Every signal is held for the settle interval before it is classified, so that the
// addition that completes an overwrite and the Set-Cookie line of the response can arrive;
// changes are emitted in the order the store reported them. An addition matched to a
// Set-Cookie line of the same value is marked as set by a response (inferred); a cookie a
// script set matches none and keeps an unknown source. Each change carries the marks of
// what is inferred or unavailable in it (CauseEvidence::marks). Cookies a persistent
// profile loads from disk are not signalled by the store (measured): CookieSnapshot lists them.
// GUI thread only; time comes from the clock so that tests can drive it.
class VEVOVOVIRLIB_EXPORT CookieChangeObserver : public QObject
{
    Q_OBJECT

public:
    // The engine's cause values, plus UNKNOWN for a removal whose cause cannot be told.
    // A fixed underlying type: a cause value the enumeration does not name stays well defined.
    enum CookieChangeCause : int {
        UNKNOWN = -1,
        INSERTED = 0,
        EXPLICIT = 1,
        UNKNOWN_DELETION = 2,
        OVERWRITE = 3,
        EXPIRED = 4,
        EVICTED = 5,
        EXPIRED_OVERWRITE = 6,
        INSERTED_NO_CHANGE_OVERWRITE = 7,
    };
    Q_ENUM(CookieChangeCause)

    using Clock = std::function<qint64()>; // milliseconds, monotonic

    enum class CauseFidelity { Observed, Inferred, Requested, Unknown };
    Q_ENUM(CauseFidelity)

    struct CauseEvidence
    {
        CauseFidelity fidelity = CauseFidelity::Unknown;
        QString basis;           // how the cause was found, in words
        QDateTime observedAtUtc; // when the store's signal arrived
        QUrl setCookieUrl;       // the response whose Set-Cookie line was matched, if any
        // What the record (cause and cookie) holds that is inferred or unavailable: the
        // cookie's own marks, and the cause's unless it was observed.
        EngineFidelityMarks marks;
    };

    static constexpr int DefaultSettleIntervalMs = 250;
    // The longest a timer pass emits held changes before it yields to the event loop.
    static constexpr int PassBudgetMs = 10;

    explicit CookieChangeObserver(QWebEngineCookieStore *store, QObject *parent = nullptr);
    // Observes the store of the profile (a QWebEngineProfile or QQuickWebEngineProfile) and
    // notes the Set-Cookie lines of the responses of its observed pages, registering the
    // profile with the session registry unless it is. Pages the registry does not observe
    // (loaded before the registration, say) give no lines: their changes keep the causes the
    // store's signals alone allow.
    explicit CookieChangeObserver(QObject *profile, QObject *parent = nullptr);

    // "INSERTED", ..., "UNKNOWN" for UNKNOWN and values outside the enumeration.
    static QString causeName(int cause);
    // "observed", "inferred", "requested", "unknown".
    static QString fidelityName(CauseFidelity fidelity);
    // The mark of a cause found this way; none for an observed one.
    static EngineFidelityMarks causeMarks(CauseFidelity fidelity);

    void setSettleInterval(int milliseconds);
    // Arrivals, the settle interval and the retention of lines and requests are measured on
    // it; the timer only wakes the observer to look again.
    void setClock(Clock clock);

    // Set-Cookie lines of a response of this store's profile (the raw response headers as the
    // network layer received them at receivedAt). Kept for a short while to refine the causes
    // of changes that arrive before or after them.
    void noteSetCookieLines(const QUrl &url, const QList<QByteArray> &lines,
                            const QDateTime &receivedAt);

    // Deletes through the store and remembers the request, so its removal is EXPLICIT.
    void deleteCookie(const QNetworkCookie &cookie, const QUrl &origin = QUrl());

    // Classifies and emits every held signal now (before finalising or destroying).
    void flush();

signals:
    void cookieChanged(const EngineCookie &cookie, CookieChangeObserver::CookieChangeCause cause,
                       const CookieChangeObserver::CauseEvidence &evidence);

private:
    struct Notification
    {
        EngineCookie cookie;
        bool removed = false;
        QDateTime observedAtUtc;
        qint64 arrivedMs = 0;
    };
    struct SetCookieLine
    {
        QByteArray key;
        QByteArray value;
        bool expires = false; // the line deletes the cookie
        QUrl url;
        qint64 arrivedMs = 0;
    };

    void enqueue(const QNetworkCookie &cookie, bool removed);
    void process(bool all);
    int resolveHead();
    void resolveRemoval(const Notification &removal);
    void emitInsertion(const Notification &addition, const QString &basis);
    void emitChange(const EngineCookie &cookie, CookieChangeCause cause,
                    CauseEvidence evidence);
    // The line of the key that arrived closest in time to a signal that arrived at atMs (the
    // first of a response's lines on a tie); with a value, only lines that set that value.
    // -1 when none.
    int nearestLine(const QByteArray &key, qint64 atMs, const QByteArray *value = nullptr);
    // Removes the line (the one a change used); its response's URL.
    QUrl takeLine(int index);
    // Whether deleteCookie() asked for the removal of the key close in time to atMs.
    bool requestedDeletion(const QByteArray &key, qint64 atMs) const;
    void forgetOldEntries();

    QPointer<QWebEngineCookieStore> m_store;
    QList<Notification> m_held;
    QList<SetCookieLine> m_setCookieLines;
    QHash<QByteArray, qint64> m_requestedDeletions; // key to the time of the request
    Clock m_clock;
    QTimer m_timer;
    int m_settleMs = DefaultSettleIntervalMs;
    bool m_processing = false;
};

Q_DECLARE_METATYPE(CookieChangeObserver::CauseEvidence)
