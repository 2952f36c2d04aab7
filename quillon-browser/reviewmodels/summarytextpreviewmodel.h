#pragma once

#include <QAbstractListModel>
#include <QString>

// The text preview of the summaries of a finished acquisition's files.
class SummaryTextPreviewModel : public QAbstractListModel
{
    Q_OBJECT

public:
    explicit SummaryTextPreviewModel(QObject *parent = nullptr);
    ~SummaryTextPreviewModel() override;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

    // networkSummaryPath: the summary of the acquisition's network capture.
    void setAcquisitionRoot(const QString &acquisitionDirectory,
                            const QString &networkSummaryPath);
};
