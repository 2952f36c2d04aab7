#pragma once

#include "vevovovirlib_global.h"

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QVariantMap>

// The TLS facts of a view's last main-frame load, as the key/value map that the
// certificate recorder reads (tlsInfo): the document response's securityDetails
// and the certificate chain from Network.getCertificate. The engine gives one
// chain (the one it verified, leaf first); the chain as received is not
// available and the map says so under "fidelity". The map holds only what was
// measured: a fact the engine does not report has no key; "derivedKeys" names
// the keys computed here from what it reported, "source" says where the facts
// come from. Empty for loads without TLS.
// The view's profile must be observed (an installed interceptor registers it).
// GUI thread.
class VEVOVOVIRLIB_EXPORT LoadTlsInfo : public QObject
{
    Q_OBJECT

public:
    static constexpr int SchemaVersion = 1;
    static constexpr char FactSource[] =
        "engine DevTools: securityDetails of the main-frame document response (Network."
        "responseReceived) and the certificate chain of Network.getCertificate, which is the "
        "chain the engine verified, trust anchor included";

    LoadTlsInfo(QObject *view, QObject *profile, QObject *parent = nullptr);

    QVariantMap tlsInfo() const;

    // The map of a Network.Response with its DER chain.
    static QVariantMap fromResponse(const QJsonObject &response, const QList<QByteArray> &chainDer);

signals:
    // The map of a new main-frame load is complete (or cleared for one without TLS).
    void tlsInfoChanged();

private:
    void onEvent(const QString &sessionId, const QString &method, const QJsonObject &params);
    void fetchChain(const QString &sessionId, const QJsonObject &response, quint64 load);
    static QVariantMap connectionFacts(const QJsonObject &response);
    static QVariantMap chainFacts(const QList<QByteArray> &chainDer);

    QPointer<QObject> m_view;
    QVariantMap m_info;
    quint64 m_load = 0; // main-frame loads seen; a late chain of an older one is dropped
};
