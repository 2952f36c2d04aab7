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

    // No rows in this build.
    int rowCount(const QModelIndex & = QModelIndex()) const override { return 0; }
    QVariant data(const QModelIndex &, int = Qt::DisplayRole) const override { return {}; }

    // networkSummaryPath: the summary of the acquisition's network capture.
    void setAcquisitionRoot(const QString &acquisitionDirectory,
                            const QString &networkSummaryPath);
};
