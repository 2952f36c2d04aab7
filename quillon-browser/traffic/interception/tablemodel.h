#pragma once

#include <QList>
#include <QMap>
#include <QModelIndex>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

#include <algorithm>
#include <functional>
#include <utility>

// A column table over a list of row objects that belongs to its creator. A
// subclass names the columns, gives each a type, a width and a sort flag, and
// turns one row object and one column into text. The model reads the list and
// reorders it when sorting; it never adds, removes or frees row objects. A null
// list reads as zero rows. Main thread only.
class TableModel : public QObject
{
    Q_OBJECT

public:
    enum ColumnType { Text = 0, Bool = 1, Size = 2, Image = 3, DateTime = 4 };

    explicit TableModel(QList<QObject *> *rows, QObject *parent = nullptr);

    virtual QString cellText(const int &column, QObject *row) const = 0;
    // {"text", "truncated"}: the cell text cut to at most maximumCodeUnits.
    virtual QVariantMap cellPreview(const int &column, QObject *row, int maximumCodeUnits) const;
    // The index carries the source row and the column.
    virtual bool setCell(const QModelIndex &sourceIndex, const QVariant &value) = 0;
    // Sorts the row list by the column and toggles its sort flag.
    virtual void sortByColumn(int column) = 0;

    QList<QObject *> *rows() const;
    int rowCount() const;
    int columnCount() const;
    // Empty, 0 and 0 outside the columns.
    QString columnTitle(int column) const;
    int columnType(int column) const;
    int sortFlag(int column) const;
    bool hasColumnWidth(int column) const;
    // -1 asks the table for an automatic width; 0 when the column has none.
    int columnWidth(int column) const;
    void setColumnWidth(int column, int width);

    // The first code units of text, at most limit (0 when negative), never
    // ending inside a surrogate pair; *truncated tells whether text was longer.
    static QString cutText(const QString &text, int limit, bool *truncated);

protected:
    // Orders rows by one key each, computed once per row; equal keys keep their order.
    template <typename Key>
    static void sortRowsBy(QList<QObject *> &rows, bool ascending,
                           const std::function<Key(QObject *)> &keyOf);

    QList<QObject *> *m_rows = nullptr;
    QMap<int, int> m_columnWidths;
    QList<int> m_sortFlags;
    QStringList m_columnTitles;
    QList<int> m_columnTypes;
};

template <typename Key>
void TableModel::sortRowsBy(QList<QObject *> &rows, bool ascending,
                            const std::function<Key(QObject *)> &keyOf)
{
    QList<std::pair<Key, QObject *>> keyed;
    keyed.reserve(rows.size());
    for (QObject *row : std::as_const(rows))
        keyed.append({keyOf(row), row});
    std::stable_sort(keyed.begin(), keyed.end(), [ascending](const auto &a, const auto &b) {
        return ascending ? a.first < b.first : b.first < a.first;
    });
    for (qsizetype i = 0; i < keyed.size(); ++i)
        rows[i] = keyed.at(i).second;
}
