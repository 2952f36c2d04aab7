/*
 * Answers column lookups and cuts cell text for the concrete tables built on it. The number of
 * titles defines which columns exist, and lookups outside them give an empty or zero value.
 */
#include "tablemodel.h"

TableModel::TableModel(QList<QObject *> *rows, QObject *parent) : QObject(parent), m_rows(rows)
{
}

QVariantMap TableModel::cellPreview(const int &column, QObject *row, int maximumCodeUnits) const
{
    // A null row reads as empty text that is not truncated, so cellText is not called with null
    // from here.
    const QString text = row ? cellText(column, row) : QString();
    bool truncated = false;
    const QString shown = cutText(text, maximumCodeUnits, &truncated);
    return {{QStringLiteral("text"), shown}, {QStringLiteral("truncated"), truncated}};
}

QList<QObject *> *TableModel::rows() const
{
    return m_rows;
}

int TableModel::rowCount() const
{
    return m_rows ? int(m_rows->size()) : 0;
}

int TableModel::columnCount() const
{
    return int(m_columnTitles.size());
}

QString TableModel::columnTitle(int column) const
{
    return column >= 0 && column < columnCount() ? m_columnTitles.at(column) : QString();
}

int TableModel::columnType(int column) const
{
    // value() gives 0, the Text type, when a subclass filled fewer types than titles.
    return column >= 0 && column < columnCount() ? m_columnTypes.value(column) : 0;
}

int TableModel::sortFlag(int column) const
{
    return column >= 0 && column < columnCount() ? m_sortFlags.value(column) : 0;
}

bool TableModel::hasColumnWidth(int column) const
{
    // Tells a stored width of 0 from no width, which columnWidth reports alike.
    return m_columnWidths.contains(column);
}

int TableModel::columnWidth(int column) const
{
    return m_columnWidths.value(column, 0);
}

void TableModel::setColumnWidth(int column, int width)
{
    m_columnWidths.insert(column, width);
}

QString TableModel::cutText(const QString &text, int limit, bool *truncated)
{
    const qsizetype bound = qMax(limit, 0);
    *truncated = text.size() > bound;
    if (!*truncated)
        return text;
    qsizetype n = bound;
    // With limit 3, two letters followed by a surrogate pair have size 4; the cut would split the
    // pair, so n drops to 2. Reading at(n) stays in range because the text is longer than bound
    // here.
    if (n > 0 && text.at(n - 1).isHighSurrogate() && text.at(n).isLowSurrogate())
        --n;
    return text.left(n);
}
