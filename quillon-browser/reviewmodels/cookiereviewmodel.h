#pragma once

#include <QAbstractListModel>
#include <QString>

// The review's list of the cookie timeline of a finished acquisition; opens
// its database at once.
class CookieReviewModel : public QAbstractListModel
{
    Q_OBJECT

public:
    CookieReviewModel(const QString &path, QObject *parent = nullptr);
    ~CookieReviewModel() override;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

    void closeDatabase();
};
