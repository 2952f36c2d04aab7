#pragma once

#include "norvalib_global.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

// The result of a forward DNS lookup from the records its four queries
// collected. Stateless; callable from any thread.
namespace SecurityDnsLookup {

struct NORVALIB_EXPORT MailExchange
{
    MailExchange() = default;
    MailExchange(quint16 preference, const QString &exchange);
    MailExchange(const MailExchange &) = default;
    MailExchange(MailExchange &&) = default;
    MailExchange &operator=(const MailExchange &);
    MailExchange &operator=(MailExchange &&);

    quint16 preference = 0;
    QString exchange;
};

// The thirteen-key result map: records cleaned of blanks, final dots and
// duplicates, mail exchangers sorted, the report text or the failure message.
// warnings holds one "TYPE: error" line per query that failed.
NORVALIB_EXPORT QVariantMap buildForwardResult(const QString &query, const QStringList &aRecords,
                                               const QStringList &aaaaRecords,
                                               const QList<MailExchange> &mxRecords,
                                               const QStringList &nsRecords,
                                               const QStringList &warnings);

} // namespace SecurityDnsLookup
