#pragma once

#include <QAbstractListModel>

// The public web-archive searches that the archive panel of the web
// acquisition window drives.
class WebArchiveModel : public QAbstractListModel
{
    Q_OBJECT

public:
    explicit WebArchiveModel(QObject *parent = nullptr);
    ~WebArchiveModel() override;

    // No rows in this build.
    int rowCount(const QModelIndex & = QModelIndex()) const override { return 0; }
    QVariant data(const QModelIndex &, int = Qt::DisplayRole) const override { return {}; }
};
