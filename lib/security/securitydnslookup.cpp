#include "security/securitydnslookup.h"

// Skeleton: replaced by the result builder.
namespace SecurityDnsLookup {
MailExchange::MailExchange(quint16 preference, const QString &exchange)
    : preference(preference), exchange(exchange) {}
MailExchange &MailExchange::operator=(const MailExchange &) = default;
MailExchange &MailExchange::operator=(MailExchange &&) = default;
QVariantMap buildForwardResult(const QString &, const QStringList &, const QStringList &,
                               const QList<MailExchange> &, const QStringList &,
                               const QStringList &) { return {}; }
} // namespace SecurityDnsLookup
