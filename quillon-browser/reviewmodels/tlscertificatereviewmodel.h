#pragma once

#include <QAbstractListModel>
#include <QString>

// The review's list of the TLS certificate timeline of a finished
// acquisition; opens its database at once.
class TlsCertificateReviewModel : public QAbstractListModel
{
    Q_OBJECT

public:
    TlsCertificateReviewModel(const QString &path, QObject *parent = nullptr);
    ~TlsCertificateReviewModel() override;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

    void closeDatabase();
};
