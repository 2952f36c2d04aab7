#pragma once

#include <QAbstractListModel>
#include <QList>
#include <QMap>
#include <QString>

// The review's list of the evidences of a finished acquisition with their
// files and the operator's comments.
class EvidenceReviewModel : public QAbstractListModel
{
    Q_OBJECT

public:
    explicit EvidenceReviewModel(QObject *parent = nullptr);
    ~EvidenceReviewModel() override;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

    // comments: evidence id -> comment.
    void setAcquisition(const QString &acquisitionDirectory, const QList<QObject *> &evidences,
                        const QMap<QString, QString> &comments);
};
