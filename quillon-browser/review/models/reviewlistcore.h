#pragma once

#include "review/models/reviewmodelcore.h"

#include <QList>
#include <QModelIndex>
#include <QScopedValueRollback>
#include <QSqlQuery>

#include <algorithm>

// The core of one review list model over its row type: the loaded rows, their row access and
// their paging, and the model's change signal of each property. Row reads itself from the
// current row of a page statement (Row::fromQuery). Model declares this template its friend
// for the row announcements.
template <typename Model, typename Row>
class ReviewListCore : public ReviewModelCore
{
public:
    using Signal = void (Model::*)();
    struct Signals
    {
        Signal artifactExists;
        Signal available;
        Signal error;
        Signal count;
        Signal totalCount;
        Signal filteredTotalCount;
        Signal filterValues;
        Signal databasePath;
    };

    ReviewListCore(Model *model, const Signals &notifiers)
        : ReviewModelCore(model)
        , q(model)
        , m_signals(notifiers)
    {
    }

    QList<Row> rows; // always the first rows of the cursor's result, in its order

    int rowCount(const QModelIndex &parent) const
    {
        return parent.isValid() ? 0 : int(rows.size());
    }

    // The loaded row, or none.
    const Row *rowAt(int row) const
    {
        return row >= 0 && row < rows.size() ? &rows.at(row) : nullptr;
    }
    const Row *rowAt(const QModelIndex &index) const
    {
        return index.isValid() ? rowAt(index.row()) : nullptr;
    }

    // Up to limit rows from the cursor, fewer where it ends or fails.
    QList<Row> readPage(QSqlQuery &cursor, int limit) const
    {
        QList<Row> page;
        page.reserve(std::max(limit, 0));
        while (page.size() < limit && cursor.next())
            page.append(Row::fromQuery(cursor));
        return page;
    }

    void appendRows(const QList<Row> &page)
    {
        if (page.isEmpty())
            return;
        const int first = int(rows.size());
        {
            // A view or a model tester may ask for more from inside the announcement.
            const QScopedValueRollback<bool> blockPaging(refreshing, true);
            q->beginInsertRows(QModelIndex(), first, first + int(page.size()) - 1);
            rows.append(page);
            q->endInsertRows();
        }
        changed(Property::Count);
    }

protected:
    void changed(Property property) override { emit(q->*signalOf(property))(); }

    void clearRows() override
    {
        if (rows.isEmpty())
            return;
        q->beginResetModel();
        rows.clear();
        q->endResetModel();
        changed(Property::Count);
    }

    Model *const q;

private:
    Signal signalOf(Property property) const
    {
        switch (property) {
        case Property::ArtifactExists: return m_signals.artifactExists;
        case Property::Available: return m_signals.available;
        case Property::Error: return m_signals.error;
        case Property::Count: return m_signals.count;
        case Property::TotalCount: return m_signals.totalCount;
        case Property::FilteredTotalCount: return m_signals.filteredTotalCount;
        case Property::FilterValues: return m_signals.filterValues;
        case Property::DatabasePath: break;
        }
        return m_signals.databasePath;
    }

    const Signals m_signals;
};
