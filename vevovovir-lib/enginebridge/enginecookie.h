#pragma once

#include "enginebridge/enginefidelity.h"
#include "vevovovirlib_global.h"

#include <QByteArray>
#include <QDateTime>
#include <QJsonObject>
#include <QMap>
#include <QMetaType>
#include <QNetworkCookie>
#include <QString>
#include <QStringList>

// One cookie of the engine's store with the metadata its source gives. Two sources exist on
// this engine: the Qt store's change signals (a QNetworkCookie: exact name and value bytes,
// domain, path, expiry to the millisecond, Secure, HttpOnly; the store leaves SameSite unset)
// and the DevTools cookie list (adds SameSite, priority, source scheme and port, partition
// key and expiry to the microsecond, but names and values pass through UTF-8 text). Neither
// gives creation, last access or last update times, the effective-secure decision or the
// source type: such fields keep their defaults and are named by unavailableFields(), so a
// record never states them as facts. Accessors carry the names later code calls.
class VEVOVOVIRLIB_EXPORT EngineCookie
{
public:
    enum SameSite {
        SameSiteUnspecified = -1,
        SameSiteNone = 0,
        SameSiteLax = 1,
        SameSiteStrict = 2,
    };
    enum Priority { PriorityLow = 0, PriorityMedium = 1, PriorityHigh = 2 };
    enum SourceScheme { SourceSchemeUnset = 0, SourceSchemeNonSecure = 1, SourceSchemeSecure = 2 };
    enum SourceType { SourceTypeUnknown = 0, SourceTypeHttp = 1, SourceTypeScript = 2,
                      SourceTypeOther = 3 };

    // Field fidelity texts of fieldFidelity().
    static const QString Unavailable;      // the source does not give the field
    static const QString Reencoded;        // bytes rebuilt from UTF-8 text, not the engine's own
    static const QString MillisecondPrecision;
    static const QString InferredFromSetCookie; // from a Set-Cookie line matched to the change

    // Metadata source texts of metadataSource().
    static const QString QtStoreSignal;
    static const QString DevToolsCookieList;

    EngineCookie() = default;
    static EngineCookie fromNetworkCookie(const QNetworkCookie &cookie);
    // A Network.Cookie object of the DevTools protocol.
    static EngineCookie fromDevTools(const QJsonObject &cookie);

    // A cookie has a name or a value and a domain.
    bool isValid() const;

    QByteArray name() const { return m_name; }
    QByteArray value() const { return m_value; }
    QString domain() const { return m_domain; }
    QString path() const { return m_path; }
    QByteArray pathBytes() const { return m_path.toUtf8(); }
    QDateTime creationDate() const { return {}; }
    QDateTime expirationDate() const;
    QDateTime lastAccessDate() const { return {}; }
    QDateTime lastUpdateDate() const { return {}; }
    qint64 creationTimeMicrosecondsSinceUnixEpoch() const { return 0; }
    qint64 expirationTimeMicrosecondsSinceUnixEpoch() const { return m_expiryMicroseconds; }
    qint64 lastAccessTimeMicrosecondsSinceUnixEpoch() const { return 0; }
    qint64 lastUpdateTimeMicrosecondsSinceUnixEpoch() const { return 0; }
    bool isPersistent() const { return m_persistent; }
    bool secureAttribute() const { return m_secure; }
    // The engine's own decision is not exposed: this is the Secure attribute, and the field is
    // listed as unavailable.
    bool isSecure() const { return m_secure; }
    bool isHttpOnly() const { return m_httpOnly; }
    bool isDomainCookie() const { return m_domain.startsWith(QLatin1Char('.')); }
    bool isHostCookie() const { return !isDomainCookie(); }
    SameSite sameSite() const { return m_sameSite; }
    Priority priority() const { return m_priority; }
    SourceScheme sourceScheme() const { return m_sourceScheme; }
    int sourcePort() const { return m_sourcePort; }
    SourceType sourceType() const { return m_sourceType; }
    bool isPartitioned() const { return !m_partitionKey.isEmpty(); }
    QString partitionKeyTopLevelSite() const { return m_partitionKey; }
    QString partitionKeySiteDebugString() const { return m_partitionKey; }
    bool partitionKeySiteIsOpaque() const { return m_partitionKeyOpaque; }
    bool partitionKeyHasCrossSiteAncestor() const { return false; }
    bool partitionKeyHasNonce() const { return false; }
    QString partitionKeyNonce() const { return {}; }
    bool partitionKeyFromScript() const { return false; }
    bool partitionKeyIsSerializable() const { return isPartitioned() && !m_partitionKeyOpaque; }
    bool partitionKeyForbidsUnpartitionedCookieAccess() const { return false; }

    // Computed by this layer (the engine exposes no key): the length-prefixed domain (case
    // folded), path and name, each as its byte count in decimal, a colon and the bytes. The
    // partition is not part of it: change signals carry none, and this engine keeps cookies
    // unpartitioned unless a flag enables it.
    QByteArray equivalenceKey() const;
    // The layout of that key for any domain, path and name.
    static QByteArray lengthPrefixedKey(const QString &domain, const QByteArray &path,
                                        const QByteArray &name);
    // The equivalence key followed by the source scheme and port when the source gives both;
    // empty otherwise (change signals).
    QByteArray strictUniqueKey() const;

    QNetworkCookie toNetworkCookie() const;

    QString metadataSource() const { return m_source; }
    // Accessor name to fidelity text, for every field that is not the engine's exact value.
    QMap<QString, QString> fieldFidelity() const { return m_fieldFidelity; }
    QStringList unavailableFields() const;
    // The record-level marks of fieldFidelity() and metadataSource(), for storing with the
    // record (none for a default-constructed cookie).
    EngineFidelityMarks fidelityMarks() const;

    // The cookie was matched to a Set-Cookie line of a response (see CookieChangeObserver).
    void markSetByHttpResponse();

private:
    void markUnavailable(const QStringList &fields);

    QByteArray m_name;
    QByteArray m_value;
    QString m_domain;
    QString m_path;
    qint64 m_expiryMicroseconds = 0;
    bool m_persistent = false;
    bool m_secure = false;
    bool m_httpOnly = false;
    SameSite m_sameSite = SameSiteUnspecified;
    Priority m_priority = PriorityMedium;
    SourceScheme m_sourceScheme = SourceSchemeUnset;
    int m_sourcePort = -1;
    SourceType m_sourceType = SourceTypeUnknown;
    QString m_partitionKey;
    bool m_partitionKeyOpaque = false;
    QString m_source;
    QMap<QString, QString> m_fieldFidelity;
};

Q_DECLARE_METATYPE(EngineCookie)
