#pragma once

#include <QAbstractItemModel>
#include <QList>

// The live rows of a timeline recorder's list model: at most capacity rows, the oldest leaving
// one at a time so that views never see a reset; a capacity below 1 keeps none. Model is the
// recorder, which befriends this class for its row notifications. GUI thread only.
template <typename Row, typename Model>
class TimelineRows
{
public:
    TimelineRows(Model *model, int capacity)
        : m_model(model)
        , m_capacity(capacity < 1 ? 0 : capacity)
    {
    }

    int rowCount(const QModelIndex &parent) const
    {
        return parent.isValid() ? 0 : int(m_rows.size());
    }

    // The row of an index of the model, or null. Not checkIndex: a view asking beyond the
    // rows is no fault worth a log line.
    const Row *rowAt(const QModelIndex &index) const
    {
        if (!index.isValid() || index.model() != m_model || index.row() >= m_rows.size())
            return nullptr;
        return &m_rows.at(index.row());
    }

    void append(const Row &row)
    {
        if (m_capacity == 0)
            return;
        if (m_rows.size() >= m_capacity) {
            m_model->beginRemoveRows(QModelIndex(), 0, 0);
            m_rows.removeFirst();
            m_model->endRemoveRows();
        }
        const int at = int(m_rows.size());
        m_model->beginInsertRows(QModelIndex(), at, at);
        m_rows.append(row);
        m_model->endInsertRows();
    }

    // Empties the list in one reset; nothing happens when it is empty.
    void clear()
    {
        if (m_rows.isEmpty())
            return;
        m_model->beginResetModel();
        m_rows.clear();
        m_model->endResetModel();
    }

private:
    Model *m_model;
    int m_capacity;
    QList<Row> m_rows;
};
