#pragma once

#include <QAbstractTableModel>
#include <QHash>
#include <QList>
#include <QSharedPointer>

class TableModel;

// The Qt table model of one of the case manager's tables over its row source.
// It always shows at least ten rows, and one empty row below more than ten;
// rowCountReal is the true number. Lives on the GUI thread; QML reaches it
// only through the controller's properties.
class TableViewModel : public QAbstractTableModel
{
    Q_OBJECT
    Q_CLASSINFO("QML.Element", "auto")
    Q_CLASSINFO("QML.AddedInVersion", "65281")
    Q_PROPERTY(int rowCountReal READ rowCountReal CONSTANT)

public:
    // "type": "image" or "text", per column.
    static constexpr int TypeRole = Qt::WhatsThisRole;
    enum Roles { IntegrityAlteredRole = Qt::UserRole + 1 };

    explicit TableViewModel(QSharedPointer<TableModel> model);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    // The size-hint role sets the column's width; -1 fits it to its longest text.
    bool setData(const QModelIndex &index, const QVariant &value, int role) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    // Only announces rows that are already in the list.
    bool insertRows(int row, int count, const QModelIndex &parent = QModelIndex()) override;
    QHash<int, QByteArray> roleNames() const override;

    int rowCountReal() const;

    // Shown at the next reset.
    void setHeaderTitle(const int &column, const QString &title);
    QSharedPointer<TableModel> tableModel() const;
    // Puts the item first; announces a row at the end; returns that row.
    int addItem(QObject *item);
    // The texts and integrity marks of every real row.
    void refresh();
    // The first sort of a column is descending, the next ascending, and so on.
    void sortByColumn(int column);
    // The items sorted descending by the first column, inside one reset.
    void setItems(const QList<QObject *> &items);
    // Every role of the cells 1 to 5 of the row.
    void refreshRow(int row);
    // refreshRow of the item's row wherever it is now; nothing when not listed.
    void refreshItem(QObject *item);
    // Schedules every row object for deletion.
    void clear();

private:
    bool isRealRow(int row) const;
    QVariant cellData(int row, int column, int role) const;
    void sortRows(int column);
    void setColumnWidth(int column, int width);
    int longestTextWidth(int column) const;

    QSharedPointer<TableModel> m_model;
};
