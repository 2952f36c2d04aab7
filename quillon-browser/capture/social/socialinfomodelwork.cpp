#include "socialinfomodel.h"

#include "report/report.h"

#include <QVariantMap>

// Runs on a worker of the global thread pool with copies of the rules and the
// reader; the capture's deadline bounds the wait on the ticket.
SocialInfoModel::Result SocialInfoModel::work(
    const SocialMetadataRules &rules, const SocialMetadataReader &reader,
    const QSharedPointer<SocialPostCapture::Ticket> &ticket)
{
    const SocialPostCapture::Evaluation evaluation = SocialPostCapture::evaluate(
        rules, {QStringLiteral("left"), ticket}, reader, QString());
    return resultOf(evaluation.metadata, rules);
}

SocialInfoModel::Result SocialInfoModel::resultOf(const QJsonObject &record,
                                                  const SocialMetadataRules &rules)
{
    const QString status = record.value(QLatin1String("status")).toString();
    if (status == QLatin1String("rules_unavailable") || rules.status != QLatin1String("valid"))
        return {{}, tr("Social metadata rules are not available for this acquisition.")};
    if (status == QLatin1String("unsupported"))
        return {{}, tr("Social information is not available for this page.")};
    if (status == QLatin1String("capture_timeout"))
        return {{}, tr("Social information capture timed out.")};
    if (status == QLatin1String("document_changed") || status == QLatin1String("capture_cancelled"))
        return {{}, tr("The page changed while social information was being read.")};
    if (status == QLatin1String("matched") || status == QLatin1String("partial")
        || status == QLatin1String("conflict"))
        return {rowsOf(record), QString()};
    if (status == QLatin1String("not_found")) {
        const bool profile = record.value(QLatin1String("target")).toObject()
                                 .value(QLatin1String("type")).toString()
            == QLatin1String("profile");
        return {rowsOf(record), profile ? tr("Social information could not be read.")
                                        : tr("No matching social post metadata was found.")};
    }
    return {{}, tr("Social information could not be read.")};
}

QVariantList SocialInfoModel::rowsOf(const QJsonObject &record)
{
    QVariantList rows;
    const QList<QPair<QString, QString>> pairs = Report::socialMetadataRows(record);
    for (const QPair<QString, QString> &pair : pairs)
        rows.append(QVariantMap{{QStringLiteral("field"), pair.first},
                                {QStringLiteral("value"), pair.second}});
    return rows;
}
