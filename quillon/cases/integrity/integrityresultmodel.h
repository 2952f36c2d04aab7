#pragma once

#include "cases/integrity/check/integritycheck.h"

#include <QAbstractListModel>
#include <QHash>
#include <QVariantMap>

// The rows of one run's table: the closed case's package first when its list
// is checked, then the acquisitions in request order, moving from "pending"
// through "checking" to a final state.
class IntegrityResultModel : public QAbstractListModel
{
    Q_OBJECT

public:
    enum Role {
        RecordIdRole = Qt::UserRole + 1,
        RowNumberRole,
        ResultStateRole,
        CheckedFilesRole,
        DetailsRole,
        KindRole
    };

    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    void resetFromRequest(const IntegrityCheck::Request &request);
    // Updates the row of the map's "id", or adds it as a case row.
    void applyResult(const QVariantMap &result);
    void markChecking(const QString &id);
    // Rows the run never finished: "not-checked", "cancelled" or "incomplete".
    void finishPendingRows(bool cancelled);

private:
    void addRow(const QVariantMap &row);

    QList<QVariantMap> m_rows;
    QHash<QString, int> m_index;
};
