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

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
};
