/*
 * Carries out the steps a review list model is built from: opening the database, checking its
 * schema, counting, opening the page cursor and filtering again. A step that fails places its
 * message in error and returns false or no value, so a caller can chain steps and stop at the
 * first failure. State is published through assign, which signals real changes only. New filters
 * discard the cursor and the rows, then go through the subclass's count and cursor before the Qt
 * model is asked for its first page.
 */
#include "review/models/reviewmodelcore.h"
#include "review/models/reviewfilter.h"
#include "review/models/reviewjson.h"
#include "review/models/reviewsqlite.h"

#include <QAbstractItemModel>
#include <QFileInfo>
#include <QSqlQuery>

#include <algorithm>

ReviewModelCore::ReviewModelCore(QAbstractItemModel *model)
    : m_model(model)
{
}

ReviewModelCore::~ReviewModelCore() = default;

bool ReviewModelCore::Filters::operator==(const Filters &other) const
{
    return search == other.search && eventType == other.eventType && profile == other.profile
           && filterValue == other.filterValue;
}

// Returns false whatever the text, so a step can store its message and fail in one return
// statement. An empty text clears the error.
bool ReviewModelCore::fail(const QString &text)
{
    assign(error, text, Property::Error);
    return false;
}

void ReviewModelCore::markUnavailable(const QString &text)
{
    // The flag changes before the message, so a slot on the error signal already finds the model
    // unavailable.
    assign(available, false, Property::Available);
    fail(text);
}

void ReviewModelCore::reset()
{
    connection.close();
    clearRows();
    assign(available, false, Property::Available);
    assign(totalCount, 0, Property::TotalCount);
    assign(filteredTotalCount, 0, Property::FilteredTotalCount);
    assign(filterValues, QStringList(), Property::FilterValues);
    fail(QString());
}

void ReviewModelCore::setPath(const QString &path)
{
    assign(databasePath, path, Property::DatabasePath);
    // An empty path skips the file system, and a folder counts as no artifact.
    assign(artifactExists, !path.isEmpty() && QFileInfo(path).isFile(), Property::ArtifactExists);
}

bool ReviewModelCore::openConnection(const QString &baseName, const QString &failedText)
{
    QString driverError;
    if (connection.open(databasePath, baseName, &driverError))
        return true;
    connection.close();
    return fail(message(failedText, driverError));
}

bool ReviewModelCore::enterQueryOnly(const QString &statement, const QString &enableFailed,
                                     const QString &notEntered)
{
    QString sqlError;
    switch (connection.enterQueryOnly(statement, &sqlError)) {
    case ReviewArtifactConnection::QueryOnly::EnableFailed:
        return fail(message(enableFailed, sqlError));
    // This outcome brings no SQL error to show, so its text takes only the path.
    case ReviewArtifactConnection::QueryOnly::NotEntered:
        return fail(message(notEntered));
    case ReviewArtifactConnection::QueryOnly::Entered:
        break;
    }
    return true;
}

bool ReviewModelCore::checkUserVersion(int supported, const VersionTexts &texts)
{
    const auto version = connection.firstColumn(QStringLiteral("PRAGMA user_version"));
    // A statement that ran without giving a row is a read failure too; unknownError stands in when
    // there is no SQL error to quote.
    if (!version.ran || version.values.isEmpty())
        return fail(message(texts.readFailed,
                            version.error.isEmpty() ? texts.unknownError : version.error));
    // Text that is no number becomes 0 here and so counts as older than a positive supported
    // version.
    const int value = version.values.first().toInt();
    if (value == supported)
        return true;
    // With 3 supported, a found 2 takes the older text and a found 5 the newer one. The details
    // fill "%2" with that text, "%3" with the version found and "%4" with the supported one.
    return fail(message(texts.wrongVersion, value < supported ? texts.older : texts.newer,
                        QString::number(value), QString::number(supported)));
}

// An empty list means the table has what is required; no value means it could not be read and
// error is set. A missing table reads as one without columns, so the whole required set comes
// back.
std::optional<QStringList> ReviewModelCore::missingColumns(const QString &table,
                                                           const QSet<QString> &required,
                                                           const QString &inspectFailed)
{
    QSet<QString> present;
    QString sqlError;
    if (readTableColumns(connection.database(), table, &present, &sqlError)
        != TableColumnsRead::Read) {
        fail(message(inspectFailed, sqlError));
        return std::nullopt;
    }
    // Required {a, b, c} against present {b, d} leaves {a, c}; extra columns do not matter. A set
    // has no stable order, hence the sort, which keeps messages built from the list steady.
    QStringList missing = (required - present).values();
    std::sort(missing.begin(), missing.end());
    return missing;
}

// Writes field only after a successful count, so a failure leaves the earlier number in place. The
// property passed must be the one that announces field.
bool ReviewModelCore::loadCount(const QString &statement, const ReviewBindings &bindings,
                                const CountTexts &texts, int &field, Property property)
{
    const auto counted = connection.count(statement, bindings);
    switch (counted.outcome) {
    case ReviewArtifactConnection::Count::PrepareFailed:
        return fail(message(texts.prepareFailed, counted.error));
    case ReviewArtifactConnection::Count::ExecFailed:
        return fail(message(texts.execFailed, counted.error));
    case ReviewArtifactConnection::Count::OutOfRange:
        return fail(message(texts.outOfRange));
    case ReviewArtifactConnection::Count::Counted:
        break;
    }
    assign(field, counted.value, property);
    return true;
}

bool ReviewModelCore::countTotal(const QString &statement, const CountTexts &texts)
{
    return loadCount(statement, {}, texts, totalCount, Property::TotalCount);
}

bool ReviewModelCore::countFiltered(const ReviewFilter &filter, const CountTexts &texts)
{
    // The page cursor has to be opened with the same filter: this count is the limit mayPage
    // compares the loaded rows with.
    return loadCount(QStringLiteral("SELECT COUNT(*) FROM timeline_records WHERE ")
                         + filter.condition(),
                     filter.bindings(), texts, filteredTotalCount, Property::FilteredTotalCount);
}

bool ReviewModelCore::loadFilterValues(const QString &statement, const QString &readFailed,
                                       const QString &finishFailed)
{
    const auto read = connection.firstColumn(statement);
    if (!read.ran)
        return fail(message(readFailed, read.error));
    // The statement started but broke off before its last row; the partial list is not published.
    if (!read.finished)
        return fail(message(finishFailed, read.error));
    assign(filterValues, read.values, Property::FilterValues);
    return true;
}

bool ReviewModelCore::openFilteredCursor(const QString &pageStatement, const ReviewFilter &filter,
                                         const CursorTexts &texts)
{
    QString sqlError;
    // Only the condition text becomes part of the SQL; the filter values travel separately as
    // bindings.
    switch (connection.openCursor(pageStatement.arg(filter.condition()), filter.bindings(),
                                  &sqlError)) {
    case ReviewArtifactConnection::CursorOpen::PrepareFailed:
        return fail(message(texts.prepareFailed, sqlError));
    case ReviewArtifactConnection::CursorOpen::ExecFailed:
        return fail(message(texts.execFailed, sqlError));
    case ReviewArtifactConnection::CursorOpen::Opened:
        break;
    }
    return true;
}

bool ReviewModelCore::loadFirstPage()
{
    if (filteredTotalCount > 0)
        m_model->fetchMore(QModelIndex());
    // Read after the fetch, so a model that became unavailable during it is reported as such.
    return available;
}

void ReviewModelCore::setFilters(const Filters &normalised)
{
    // Setting equal filters again keeps the cursor and the loaded rows.
    if (normalised == filters)
        return;
    filters = normalised;
    refilter();
}

void ReviewModelCore::refilter()
{
    const bool wasRefreshing = refreshing;
    // mayPage refuses while this is set, so a view reacting to the signals below cannot ask for
    // rows while the cursor is being replaced.
    refreshing = true;
    assign(filteredTotalCount, 0, Property::FilteredTotalCount);
    connection.dropCursor();
    clearRows();
    if (!available || !connection.isOpen()) {
        // Puts back the earlier value instead of false, so a hold set by a caller further out
        // stays in force.
        refreshing = wasRefreshing;
        return;
    }
    // The previous filters' error must not outlive them; the returned false has no meaning here.
    fail(QString());
    const bool loaded = loadFilteredTotalCount() && openSummaryCursor();
    // Paging has to be open again before loadFirstPage asks the model for rows.
    refreshing = wasRefreshing;
    if (!loaded) {
        // Passing error back to itself compares equal in assign, so the failed step's message
        // stays and only the availability can change.
        markUnavailable(error);
        return;
    }
    loadFirstPage();
}

bool ReviewModelCore::mayPage(qsizetype loaded) const
{
    // With 200 matches, 199 loaded rows allow another page and 200 end the paging.
    return available && !refreshing && loaded < filteredTotalCount;
}

QVariantMap ReviewModelCore::withDetailError(QVariantMap detail, const QString &text)
{
    detail.insert(QStringLiteral("detailAvailable"), false);
    detail.insert(QStringLiteral("detailError"), text);
    return detail;
}

QVariantMap ReviewModelCore::failDetail(const QVariantMap &detail, const QString &text)
{
    // The same text goes to the model's error and into the map, while the other entries of detail
    // are kept.
    fail(text);
    return withDetailError(detail, text);
}

QVariantMap ReviewModelCore::completeDetail(QVariantMap detail, const QString &text,
                                            const ReviewJsonRecord &record)
{
    detail.insert(QStringLiteral("detailAvailable"), true);
    detail.insert(QStringLiteral("detailError"), QString());
    detail.insert(QStringLiteral("evidenceRecordJson"), text);
    detail.insert(QStringLiteral("evidenceRecordJsonPretty"), record.indented);
    detail.insert(QStringLiteral("formattedEvidenceJson"), record.indented);
    detail.insert(QStringLiteral("record"), record.object.toVariantMap());
    // A detail that loads also clears the model-wide error an earlier failDetail left.
    fail(QString());
    return detail;
}
