#include "security/securitytools.h"

// Skeleton: replaced by the facade.
SecurityTools::SecurityTools(QObject *parent) : QObject(parent) {}
SecurityTools::~SecurityTools() = default;
bool SecurityTools::canCopy() const { return m_canCopy; }
void SecurityTools::setCanCopy(bool) {}
bool SecurityTools::canPaste() const { return m_canPaste; }
void SecurityTools::setCanPaste(bool) {}
bool SecurityTools::cyberChefAvailable() const { return false; }
QString SecurityTools::cyberChefUrl() const { return {}; }
void SecurityTools::setCyberChefUrl(const QString &) {}
QVariantMap SecurityTools::textLimits() const { return {}; }
void SecurityTools::configureLimits(const QJsonObject &) {}
void SecurityTools::setDownloadPath(const QString &) {}
void SecurityTools::clearClipboard() {}
bool SecurityTools::setClipboardText(const QString &) { return false; }
QString SecurityTools::securityTextTransform(const QString &, int) const { return {}; }
QVariantMap SecurityTools::securityTextTransformResult(const QString &, int) const { return {}; }
QVariantMap SecurityTools::securitySelectedTextLimitStatus(const QString &) const { return {}; }
QVariantMap SecurityTools::securityDecodeEncodeTransform(const QString &, int) const { return {}; }
QVariantMap SecurityTools::securityHashTransform(const QString &, int) const { return {}; }
QVariantMap SecurityTools::securityTimeTransform(const QString &, int, const QString &, int) const
{ return {}; }
QString SecurityTools::securityCurrentTime(int) const { return {}; }
QVariantMap SecurityTools::securityAnalyzeTransform(const QString &, int) const { return {}; }
QUrl SecurityTools::securityIndicatorsExportDefaultUrl() const { return {}; }
QVariantMap SecurityTools::securitySaveIndicatorsCsv(const QString &, const QUrl &) const
{ return {}; }
QVariantMap SecurityTools::securityInvestigationPreview(const QString &, int) const { return {}; }
QVariantMap SecurityTools::transformGateRefusal(const QString &) const { return {}; }
