/*
 * Turns a setAcquisition call into one BrowserHarness entry and keeps nothing else from it.
 */
#include "review/models/evidencereviewmodel.h"

#include "browserharness.h"

EvidenceReviewModel::EvidenceReviewModel(QObject *parent)
    : QAbstractListModel(parent)
{
}

EvidenceReviewModel::~EvidenceReviewModel() = default;

// Arguments: the directory, the number of evidences, then "id=comment" pairs.
void EvidenceReviewModel::setAcquisition(const QString &acquisitionDirectory,
                                         const QList<QObject *> &evidences,
                                         const QMap<QString, QString> &comments)
{
    // The evidence objects are only counted. QMap iterates in key order, so two evidences with
    // comments b=y and a=x give the directory, "2", "a=x", "b=y", whatever the insertion order.
    QStringList arguments{acquisitionDirectory, QString::number(evidences.size())};
    for (auto it = comments.cbegin(); it != comments.cend(); ++it)
        arguments << it.key() + QLatin1Char('=') + it.value();
    BrowserHarness::instance().record(QStringLiteral("EvidenceReviewModel::setAcquisition"),
                                      arguments);
}
