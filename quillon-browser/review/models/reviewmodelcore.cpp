#include "review/models/reviewmodelcore.h"
#include "review/models/reviewfilter.h"
#include "review/models/reviewjson.h"

#include <QAbstractItemModel>
#include <QSqlQuery>

ReviewModelCore::ReviewModelCore(QAbstractItemModel *model)
    : m_model(model)
{
}

ReviewModelCore::~ReviewModelCore() = default;

bool ReviewModelCore::fail(const QString &text)
{
    assign(error, text, Property::Error);
    return false;
}

void ReviewModelCore::markUnavailable(const QString &text)
{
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

bool ReviewModelCore::loadCount(const QString &statement, const ReviewBindings &bindings,
                                const CountTexts &texts, int &field, Property property)
{
    const auto counted = connection.count(statement, bindings);
    switch (counted.outcome) {
    case ReviewArtifactConnection::Count::PrepareFailed:
        return fail(texts.prepareFailed.arg(counted.error));
    case ReviewArtifactConnection::Count::ExecFailed:
        return fail(texts.execFailed.arg(counted.error));
    case ReviewArtifactConnection::Count::OutOfRange:
        return fail(texts.outOfRange);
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
    return loadCount(QStringLiteral("SELECT COUNT(*) FROM timeline_records WHERE ")
                         + filter.condition(),
                     filter.bindings(), texts, filteredTotalCount, Property::FilteredTotalCount);
}

bool ReviewModelCore::loadFilterValues(const QString &statement, const QString &readFailed,
                                       const QString &finishFailed)
{
    const auto read = connection.firstColumn(statement);
    if (!read.ran)
        return fail(readFailed.arg(read.error));
    if (!read.finished)
        return fail(finishFailed.arg(read.error));
    assign(filterValues, read.values, Property::FilterValues);
    return true;
}

bool ReviewModelCore::openFilteredCursor(const QString &pageStatement, const ReviewFilter &filter,
                                         const CursorTexts &texts)
{
    QString sqlError;
    switch (connection.openCursor(pageStatement.arg(filter.condition()), filter.bindings(),
                                  &sqlError)) {
    case ReviewArtifactConnection::CursorOpen::PrepareFailed:
        return fail(texts.prepareFailed.arg(sqlError));
    case ReviewArtifactConnection::CursorOpen::ExecFailed:
        return fail(texts.execFailed.arg(sqlError));
    case ReviewArtifactConnection::CursorOpen::Opened:
        break;
    }
    return true;
}

void ReviewModelCore::refilter()
{
    const bool wasRefreshing = refreshing;
    refreshing = true;
    assign(filteredTotalCount, 0, Property::FilteredTotalCount);
    connection.dropCursor();
    clearRows();
    if (!available || !connection.isOpen()) {
        refreshing = wasRefreshing;
        return;
    }
    fail(QString());
    const bool loaded = loadFilteredTotalCount() && openSummaryCursor();
    refreshing = wasRefreshing;
    if (!loaded) {
        markUnavailable(error);
        return;
    }
    if (filteredTotalCount > 0)
        m_model->fetchMore(QModelIndex());
}

bool ReviewModelCore::mayPage(qsizetype loaded) const
{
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
    fail(QString());
    return detail;
}
