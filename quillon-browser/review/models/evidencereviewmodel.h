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

    // No rows in this build.
    int rowCount(const QModelIndex & = QModelIndex()) const override { return 0; }
    QVariant data(const QModelIndex &, int = Qt::DisplayRole) const override { return {}; }

    // comments: evidence id -> comment.
    void setAcquisition(const QString &acquisitionDirectory, const QList<QObject *> &evidences,
                        const QMap<QString, QString> &comments);
};
