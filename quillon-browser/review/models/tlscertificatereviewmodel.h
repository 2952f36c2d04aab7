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

    // No rows in this build.
    int rowCount(const QModelIndex & = QModelIndex()) const override { return 0; }
    QVariant data(const QModelIndex &, int = Qt::DisplayRole) const override { return {}; }

    void closeDatabase();
};
