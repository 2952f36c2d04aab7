/*
 * Serves as the comparison for sorting a TableModel's rows. The column's kind and direction are
 * read once on construction, so a later change of the sort flag does not affect a running sort.
 * The model is held by reference and must outlive the object.
 */
#include "cases/tables/rowcomparison.h"

#include "cases/tables/tablemodel.h"

#include "database/case.h"
#include "database/evidence.h"
#include "session/acquisition.h"

RowComparison::RowComparison(const TableModel &model, int column)
    : m_model(model), m_column(column), m_kind(model.kind(column)),
      m_ascending(model.sortFlag(column) == 1)
{
}

bool RowComparison::operator()(QObject *first, QObject *second) const
{
    const int order = compare(first, second);
    // Both directions use a strict comparison: equal rows give false either way round, as
    // std::sort requires.
    return m_ascending ? order < 0 : order > 0;
}

int RowComparison::compare(QObject *first, QObject *second) const
{
    switch (m_kind) {
    case TableModel::Number: {
        const qint64 a = number(first);
        const qint64 b = number(second);
        return a < b ? -1 : (a > b ? 1 : 0);
    }
    case TableModel::Date: {
        const QDateTime a = date(first);
        const QDateTime b = date(second);
        return a < b ? -1 : (b < a ? 1 : 0);
    }
    default:
        return m_model.cellText(m_column, first).compare(m_model.cellText(m_column, second));
    }
}

qint64 RowComparison::number(QObject *row) const
{
    bool ok = false;
    const qint64 value = m_model.cellText(m_column, row).toLongLong(&ok);
    // A cell text that is no integer, such as an empty one, sorts as 0.
    return ok ? value : 0;
}

QDateTime RowComparison::date(QObject *row)
{
    if (const auto *item = qobject_cast<Case *>(row))
        return item->creationDate();
    if (const auto *acquisition = qobject_cast<Acquisition *>(row))
        return acquisition->startedAt();
    if (const auto *evidence = qobject_cast<Evidence *>(row))
        return evidence->timeStamp();
    // An object of any other class gets an invalid date instead of failing.
    return QDateTime();
}
