/*
 * A list that is always empty: it warns on construction and ignores the acquisition it is given.
 */
#include "evidencereviewmodel.h"

#include <QDebug>

EvidenceReviewModel::EvidenceReviewModel(QObject *parent)
    : QAbstractListModel(parent)
{
    qWarning().noquote() << "The review of the evidences is not available in this build";
}

EvidenceReviewModel::~EvidenceReviewModel() = default;

int EvidenceReviewModel::rowCount(const QModelIndex &) const
{
    return 0;
}

QVariant EvidenceReviewModel::data(const QModelIndex &, int) const
{
    return {};
}

// No model reset is signalled, since the row count stays 0 whatever is passed.
void EvidenceReviewModel::setAcquisition(const QString &, const QList<QObject *> &,
                                         const QMap<QString, QString> &)
{
}
