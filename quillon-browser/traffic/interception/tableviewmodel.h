#pragma once

#include <QAbstractTableModel>
#include <QList>
#include <QString>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <functional>

class TableModel;

// What a QML table shows of a TableModel: the rows that pass a text filter,
// header sort icons, column widths, a "type" role that selects the cell
// delegate, sorting by column and size-limited previews. The source is not
// owned and may be null; main thread only. Its owner may refill the source's
// rows on another thread only between beginSourceReset and endSourceReset.
class TableViewModel : public QAbstractTableModel
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString filter READ filter WRITE setFilter NOTIFY filterChanged)
    Q_PROPERTY(int sourceRowCount READ sourceRowCount NOTIFY sourceRowCountChanged)
    Q_PROPERTY(int rowCountReal READ rowCountReal NOTIFY rowCountRealChanged)

public:
    static constexpr int MaximumFilterLength = 1024;

    explicit TableViewModel(TableModel *source, QObject *parent = nullptr);

    QString filter() const;
    // Keeps the first 1024 code units.
    void setFilter(const QString &filter);
    int sourceRowCount() const;
    int rowCountReal() const;

    // The source row shown at a visible row, or -1.
    Q_INVOKABLE int sourceRow(int visibleRow) const;
    Q_INVOKABLE bool setColumnWidth(int column, int width);

    // Bracket a refill of the source's row list; nested begins are ignored.
    void beginSourceReset();
    void endSourceReset();

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    // Ignores its arguments: refreshes the whole view from the source.
    bool insertRows(int row, int count, const QModelIndex &parent = QModelIndex()) override;
    // The direction comes from the source's sort flag, not from order.
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;
    QHash<int, QByteArray> roleNames() const override;

public slots:
    QString getProperty(int r, int c);
    QVariantMap getPropertyPreview(int r, int c, int maximumCodeUnits);

signals:
    void filterChanged();
    void sourceRowCountChanged();
    void rowCountRealChanged();

private:
    bool hasColumn(int column) const;
    int cachedCountOfSource() const;
    QString sortIcon(int column) const;
    void rebuild();
    bool passesFilter(QObject *row, const QString &filter) const;
    // Resets the view around change, then emits what changed.
    void refresh(const std::function<void()> &change, bool filterWritten = false);
    void notifyCounts(int visibleBefore, int sourceBefore);
    bool editCell(const QModelIndex &index, const QVariant &value);

    TableModel *m_source = nullptr;
    QString m_filter;
    QList<int> m_rowMap;
    int m_sourceRowCount = 0;
    bool m_sourceResetOpen = false;
    int m_savedVisibleRowCount = 0;
    int m_savedSourceRowCount = 0;
};
