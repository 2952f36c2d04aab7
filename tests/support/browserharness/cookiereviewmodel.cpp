#include "review/models/cookiereviewmodel.h"

#include "browserharness.h"

CookieReviewModel::CookieReviewModel(const QString &path, QObject *parent)
    : QAbstractListModel(parent)
{
    BrowserHarness::instance().record(QStringLiteral("CookieReviewModel"), {path});
}

CookieReviewModel::~CookieReviewModel() = default;

void CookieReviewModel::closeDatabase()
{
    BrowserHarness::instance().record(QStringLiteral("CookieReviewModel::closeDatabase"));
}
