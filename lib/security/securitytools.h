#pragma once

#include "norvalib_global.h"
#include "security/securitylimits.h"

#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QUrl>
#include <QVariantMap>

#include <memory>

class QDnsLookup;
class QHostInfo;

// The one object through which QML reaches the security tools: clipboard
// permissions, the CyberChef address, the size limits, the text, decode,
// hash, time, analysis, preview, CSV and DNS operations. A host creates it
// in native code and configures it; it lives in the GUI thread.
class NORVALIB_EXPORT SecurityTools : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool canCopy READ canCopy WRITE setCanCopy NOTIFY canCopyChanged)
    Q_PROPERTY(bool canPaste READ canPaste WRITE setCanPaste NOTIFY canPasteChanged)
    Q_PROPERTY(bool cyberChefAvailable READ cyberChefAvailable NOTIFY cyberChefUrlChanged)
    Q_PROPERTY(QString cyberChefUrl READ cyberChefUrl WRITE setCyberChefUrl
                   NOTIFY cyberChefUrlChanged)
    Q_PROPERTY(QVariantMap textLimits READ textLimits NOTIFY textLimitsChanged)

public:
    explicit SecurityTools(QObject *parent = nullptr);
    ~SecurityTools() override;

    bool canCopy() const;
    void setCanCopy(bool canCopy);
    bool canPaste() const;
    void setCanPaste(bool canPaste);
    bool cyberChefAvailable() const;
    QString cyberChefUrl() const;
    void setCyberChefUrl(const QString &url);
    QVariantMap textLimits() const;

    // The six "security.limit." keys of config; each missing or unusable one
    // takes its default.
    void configureLimits(const QJsonObject &config);
    // The first folder tried for the default CSV export location.
    void setDownloadPath(const QString &path);

    Q_INVOKABLE void clearClipboard();
    Q_INVOKABLE bool setClipboardText(const QString &text);
    Q_INVOKABLE QString securityTextTransform(const QString &text, int operation) const;
    Q_INVOKABLE QVariantMap securityTextTransformResult(const QString &text, int operation) const;
    Q_INVOKABLE QVariantMap securitySelectedTextLimitStatus(const QString &text) const;
    Q_INVOKABLE QVariantMap securityDecodeEncodeTransform(const QString &text,
                                                          int operation) const;
    Q_INVOKABLE QVariantMap securityHashTransform(const QString &text, int operation) const;
    Q_INVOKABLE QVariantMap securityTimeTransform(const QString &text, int operation,
                                                  const QString &localeName,
                                                  int dateOrderOverride) const;
    Q_INVOKABLE QString securityCurrentTime(int format) const;
    Q_INVOKABLE QVariantMap securityAnalyzeTransform(const QString &text, int operation) const;
    Q_INVOKABLE QUrl securityIndicatorsExportDefaultUrl() const;
    Q_INVOKABLE QVariantMap securitySaveIndicatorsCsv(const QString &text,
                                                      const QUrl &destination) const;
    Q_INVOKABLE QVariantMap securityInvestigationPreview(const QString &text,
                                                         int operation) const;
    // A request id at once; the answer comes later by securityDnsLookupFinished
    // with that id, unless the request is cancelled first.
    Q_INVOKABLE int securityDnsLookup(const QString &text, bool reverse);
    Q_INVOKABLE void cancelSecurityDnsLookup(int requestId);

signals:
    void canCopyChanged();
    void canPasteChanged();
    void cyberChefUrlChanged();
    void textLimitsChanged();
    void securityDnsLookupFinished(int requestId, const QVariantMap &result);

private:
    // Its test starts forward ids near the largest int, out of reach of calls.
    friend class TestSecurityToolsDns;
    struct ForwardRequest;

    // Null when the text passes the gate, else the refusal map.
    QVariantMap transformGateRefusal(const QString &text) const;

    int refuseDnsLookup(const QVariantMap &preview, bool reverse);
    int startReverseLookup(const QString &query);
    int startForwardLookup(const QString &query);
    int allocateForwardId();
    void forwardLookupFinished(QDnsLookup *lookup, const std::shared_ptr<ForwardRequest> &request);
    void reverseLookupFinished(const QHostInfo &info, const QString &query);
    void cancelForwardLookup(int requestId);

    bool m_canCopy = true;
    bool m_canPaste = true;
    QString m_cyberChefUrl;
    QString m_downloadPath;
    SecurityLimits::Policy m_policy;
    int m_nextRejectedId = -1;
    int m_nextLookupId = 1000000000;
    QHash<int, QList<QDnsLookup *>> m_pendingLookups;
    // Reverse lookups started here and not yet answered: only these may be
    // aborted, since the host-lookup ids are shared by the whole process.
    QSet<int> m_pendingReverseIds;
};
