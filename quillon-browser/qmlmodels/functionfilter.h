#pragma once

#include <QObject>
#include <QStringList>

class QAbstractItemModel;
class QModelIndex;

// One row filter of a SortFilterProxyModel: the QML function filter(data) declared on the
// instance decides, data holding the roles named in roleNames of the row asked about. The
// predicate's own inputs are QML properties; whoever changes them calls invalidate().
class FunctionFilter : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QStringList roleNames READ roleNames WRITE setRoleNames NOTIFY roleNamesChanged)

public:
    using QObject::QObject;

    QStringList roleNames() const;
    void setRoleNames(const QStringList &names);

    // Runs over all rows again.
    Q_INVOKABLE void invalidate();

    // The QML function's answer for the row; true without a function, so that a filter
    // still being made hides nothing. Only the proxy calls it, on the GUI thread.
    bool accepts(const QAbstractItemModel &model, const QModelIndex &row) const;

signals:
    void roleNamesChanged();
    // The rows need filtering again.
    void invalidated();

private:
    QStringList m_roleNames;
};
