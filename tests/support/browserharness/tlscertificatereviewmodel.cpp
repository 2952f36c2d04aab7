#include "review/models/tlscertificatereviewmodel.h"

#include "browserharness.h"

TlsCertificateReviewModel::TlsCertificateReviewModel(const QString &path, QObject *parent)
    : QAbstractListModel(parent)
{
    BrowserHarness::instance().record(QStringLiteral("TlsCertificateReviewModel"), {path});
}

TlsCertificateReviewModel::~TlsCertificateReviewModel() = default;

void TlsCertificateReviewModel::closeDatabase()
{
    BrowserHarness::instance().record(QStringLiteral("TlsCertificateReviewModel::closeDatabase"));
}
