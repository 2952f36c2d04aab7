/*
 * Implements the model as a permanently empty one: the counts are zero, opening a database reports
 * failure and filters are ignored. What a test can observe is the path kept in the private struct
 * and the entries that the path constructor and closeDatabase add to BrowserHarness.
 */
#include "review/models/cookiereviewmodel.h"

#include "browserharness.h"

// The harness's model: it records its construction and closing in BrowserHarness and
// shows no rows.
struct CookieReviewModel::Private
{
    QString path;
};

CookieReviewModel::CookieReviewModel(QObject *parent)
    : QAbstractListModel(parent)
    , d(std::make_unique<Private>())
{
}

CookieReviewModel::CookieReviewModel(const QString &path, QObject *parent)
    : CookieReviewModel(parent)
{
    // The delegated constructor has already created d, so it can be written here. Used by itself,
    // that constructor leaves the path empty and records nothing.
    d->path = path;
    BrowserHarness::instance().record(QStringLiteral("CookieReviewModel"), {path});
}

// Defaulted here, where Private is a complete type, because deleting it through the unique_ptr
// needs the full definition.
CookieReviewModel::~CookieReviewModel() = default;

int CookieReviewModel::rowCount(const QModelIndex &) const { return 0; }
QVariant CookieReviewModel::data(const QModelIndex &, int) const { return {}; }
void CookieReviewModel::fetchMore(const QModelIndex &) {}
bool CookieReviewModel::canFetchMore(const QModelIndex &) const { return false; }
QHash<int, QByteArray> CookieReviewModel::roleNames() const { return {}; }
bool CookieReviewModel::openDatabase(const QString &) { return false; }
QVariantMap CookieReviewModel::get(int) { return {}; }
void CookieReviewModel::setFilters(const QString &, const QString &, const QString &,
                                   const QString &)
{
}
void CookieReviewModel::setFilters(const QString &, const QString &, const QString &) {}

void CookieReviewModel::closeDatabase()
{
    // The path is kept, so databasePath() answers the same after closing.
    BrowserHarness::instance().record(QStringLiteral("CookieReviewModel::closeDatabase"));
}

bool CookieReviewModel::artifactExists() const { return false; }
bool CookieReviewModel::available() const { return false; }
QString CookieReviewModel::errorString() const { return {}; }
int CookieReviewModel::count() const { return 0; }
int CookieReviewModel::totalCount() const { return 0; }
int CookieReviewModel::filteredTotalCount() const { return 0; }
QStringList CookieReviewModel::domains() const { return {}; }
QString CookieReviewModel::databasePath() const { return d->path; }
