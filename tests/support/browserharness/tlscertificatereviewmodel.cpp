/*
 * Answers for the certificate review model without touching a database: the row, count, host and
 * filter methods are empty or do nothing, and available() stays false whatever was called before.
 * The one value that varies is the path, put in the private data by the path constructor and read
 * back by databasePath().
 */
#include "review/models/tlscertificatereviewmodel.h"

#include "browserharness.h"

// The harness's model: it records its construction and closing in BrowserHarness and
// shows no rows.
struct TlsCertificateReviewModel::Private
{
    // Stays empty when the model is made without a path.
    QString path;
};

TlsCertificateReviewModel::TlsCertificateReviewModel(QObject *parent)
    : QAbstractListModel(parent)
    , d(std::make_unique<Private>())
{
}

// Delegates first so that d exists before the path is stored. The constructor without a path
// leaves no entry in the harness.
TlsCertificateReviewModel::TlsCertificateReviewModel(const QString &path, QObject *parent)
    : TlsCertificateReviewModel(parent)
{
    d->path = path;
    BrowserHarness::instance().record(QStringLiteral("TlsCertificateReviewModel"), {path});
}

TlsCertificateReviewModel::~TlsCertificateReviewModel() = default;

int TlsCertificateReviewModel::rowCount(const QModelIndex &) const { return 0; }
QVariant TlsCertificateReviewModel::data(const QModelIndex &, int) const { return {}; }
void TlsCertificateReviewModel::fetchMore(const QModelIndex &) {}
bool TlsCertificateReviewModel::canFetchMore(const QModelIndex &) const { return false; }
QHash<int, QByteArray> TlsCertificateReviewModel::roleNames() const { return {}; }
// Refuses any path and does not keep it, so databasePath() still gives the one from construction.
bool TlsCertificateReviewModel::openDatabase(const QString &) { return false; }
QVariantMap TlsCertificateReviewModel::get(int) { return {}; }
void TlsCertificateReviewModel::setFilters(const QString &, const QString &, const QString &,
                                           const QString &)
{
}

// Each call adds an entry, even a repeated one, and the stored path survives the closing.
void TlsCertificateReviewModel::closeDatabase()
{
    BrowserHarness::instance().record(QStringLiteral("TlsCertificateReviewModel::closeDatabase"));
}

bool TlsCertificateReviewModel::artifactExists() const { return false; }
bool TlsCertificateReviewModel::available() const { return false; }
QString TlsCertificateReviewModel::error() const { return {}; }
int TlsCertificateReviewModel::count() const { return 0; }
int TlsCertificateReviewModel::totalCount() const { return 0; }
int TlsCertificateReviewModel::filteredTotalCount() const { return 0; }
QStringList TlsCertificateReviewModel::hosts() const { return {}; }
QString TlsCertificateReviewModel::databasePath() const { return d->path; }
