#include "evidencereviewmodel.h"

#include <QDebug>

EvidenceReviewModel::EvidenceReviewModel(QObject *parent)
    : QAbstractListModel(parent)
{
    qWarning().noquote() << "The review of the evidences is not available in this build";
}

EvidenceReviewModel::~EvidenceReviewModel() = default;

void EvidenceReviewModel::setAcquisition(const QString &, const QList<QObject *> &,
                                         const QMap<QString, QString> &)
{
}
