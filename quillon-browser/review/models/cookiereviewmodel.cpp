#include "cookiereviewmodel.h"

#include <QDebug>

CookieReviewModel::CookieReviewModel(const QString &, QObject *parent)
    : QAbstractListModel(parent)
{
    qWarning().noquote() << "The review of the cookie timeline is not available in this build";
}

CookieReviewModel::~CookieReviewModel() = default;

void CookieReviewModel::closeDatabase() {}
