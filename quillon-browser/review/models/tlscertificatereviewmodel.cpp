#include "tlscertificatereviewmodel.h"

#include <QDebug>

TlsCertificateReviewModel::TlsCertificateReviewModel(const QString &, QObject *parent)
    : QAbstractListModel(parent)
{
    qWarning().noquote() << "The review of the TLS certificate timeline is not available in this build";
}

TlsCertificateReviewModel::~TlsCertificateReviewModel() = default;

void TlsCertificateReviewModel::closeDatabase() {}
