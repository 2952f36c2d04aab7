/*
 * Keeps the source rows that all attached filters accept and lets QML fill the filter list. QML
 * reaches that list through the static callbacks, which find the proxy again through the list's
 * object pointer and work on its m_filters. Appending, clearing and a filter's invalidated signal
 * all end in invalidate(), after which Qt asks filterAcceptsRow() about the rows again.
 */
#include "qmlmodels/sortfilterproxymodel.h"

#include <QQmlEngine>

SortFilterProxyModel::SortFilterProxyModel(QObject *parent)
    : QSortFilterProxyModel(parent)
{
    setDynamicSortFilter(true);
}

void SortFilterProxyModel::setModel(QAbstractItemModel *model)
{
    // Setting the same model again would reset the proxy and announce a change that did not
    // happen.
    if (model == sourceModel())
        return;
    setSourceModel(model);
    emit modelChanged();
}

QQmlListProperty<FunctionFilter> SortFilterProxyModel::filters()
{
    return {this, &m_filters, &SortFilterProxyModel::appendFilter,
            &SortFilterProxyModel::filterCount, &SortFilterProxyModel::filterAt,
            &SortFilterProxyModel::clearFilters};
}

void SortFilterProxyModel::invalidate()
{
    invalidateRowsFilter();
}

void SortFilterProxyModel::registerQmlTypes()
{
    // The initializer of a local static runs once, even with concurrent callers, so later calls
    // register nothing.
    static const bool registered = [] {
        const char *uri = "Sablonet.QmlModels";
        qmlRegisterType<SortFilterProxyModel>(uri, 1, 0, "SortFilterProxyModel");
        qmlRegisterType<FunctionFilter>(uri, 1, 0, "FunctionFilter");
        return true;
    }();
    Q_UNUSED(registered)
}

bool SortFilterProxyModel::filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const
{
    // Filters are given the index of column 0, whatever other columns the source has.
    const QModelIndex row = sourceModel()->index(sourceRow, 0, sourceParent);
    // The first refusal decides; with no filters every row is accepted.
    for (const FunctionFilter *filter : m_filters) {
        if (!filter->accepts(*sourceModel(), row))
            return false;
    }
    return true;
}

void SortFilterProxyModel::appendFilter(QQmlListProperty<FunctionFilter> *list,
                                        FunctionFilter *filter)
{
    auto *proxy = static_cast<SortFilterProxyModel *>(list->object);
    proxy->m_filters.append(filter);
    connect(filter, &FunctionFilter::invalidated, proxy, &SortFilterProxyModel::invalidate);
    proxy->invalidate();
}

qsizetype SortFilterProxyModel::filterCount(QQmlListProperty<FunctionFilter> *list)
{
    return static_cast<SortFilterProxyModel *>(list->object)->m_filters.size();
}

FunctionFilter *SortFilterProxyModel::filterAt(QQmlListProperty<FunctionFilter> *list,
                                               qsizetype index)
{
    return static_cast<SortFilterProxyModel *>(list->object)->m_filters.at(index);
}

void SortFilterProxyModel::clearFilters(QQmlListProperty<FunctionFilter> *list)
{
    auto *proxy = static_cast<SortFilterProxyModel *>(list->object);
    // Disconnected before the list is emptied, since a dropped filter could otherwise still
    // trigger a refiltering. The filters themselves are not deleted.
    for (FunctionFilter *filter : std::as_const(proxy->m_filters))
        disconnect(filter, nullptr, proxy, nullptr);
    proxy->m_filters.clear();
    proxy->invalidate();
}
