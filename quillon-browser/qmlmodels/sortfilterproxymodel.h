#pragma once

#include "qmlmodels/functionfilter.h"

#include <QList>
#include <QQmlListProperty>
#include <QSortFilterProxyModel>

// The rows of a source model that every filter accepts, in the source's order: the
// least of the newer Qt's QML SortFilterProxyModel that the browser's live panels need. It
// never sorts; rows the source inserts or changes are filtered as they come.
class SortFilterProxyModel : public QSortFilterProxyModel
{
    Q_OBJECT
    Q_PROPERTY(QAbstractItemModel *model READ sourceModel WRITE setModel NOTIFY modelChanged)
    Q_PROPERTY(QQmlListProperty<FunctionFilter> filters READ filters)
    Q_CLASSINFO("DefaultProperty", "filters")

public:
    explicit SortFilterProxyModel(QObject *parent = nullptr);

    void setModel(QAbstractItemModel *model);
    QQmlListProperty<FunctionFilter> filters();

    // Filters every row again.
    Q_INVOKABLE void invalidate();

    // The types under the module's name, once per process; documents import
    // "Sablonet.QmlModels 1.0".
    static void registerQmlTypes();

signals:
    void modelChanged();

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const override;

private:
    static void appendFilter(QQmlListProperty<FunctionFilter> *list, FunctionFilter *filter);
    static qsizetype filterCount(QQmlListProperty<FunctionFilter> *list);
    static FunctionFilter *filterAt(QQmlListProperty<FunctionFilter> *list, qsizetype index);
    static void clearFilters(QQmlListProperty<FunctionFilter> *list);

    QList<FunctionFilter *> m_filters;
};
