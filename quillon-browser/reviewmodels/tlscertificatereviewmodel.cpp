/*
 * A list that is always empty: it warns on construction, ignores the path and opens no database.
 */
#include "tlscertificatereviewmodel.h"

#include <QDebug>

TlsCertificateReviewModel::TlsCertificateReviewModel(const QString &, QObject *parent)
    : QAbstractListModel(parent)
{
    qWarning().noquote() << "The review of the TLS certificate timeline is not available in this build";
}

TlsCertificateReviewModel::~TlsCertificateReviewModel() = default;

int TlsCertificateReviewModel::rowCount(const QModelIndex &) const
{
    return 0;
}

QVariant TlsCertificateReviewModel::data(const QModelIndex &, int) const
{
    return {};
}

// With nothing open, it may be called repeatedly and in any state.
void TlsCertificateReviewModel::closeDatabase() {}
