#pragma once

#include <QAbstractListModel>
#include <QString>

// The review's timeline of a finished acquisition: its chain-of-custody
// events, cookie changes and certificates in one list by time.
class AcquisitionTimelineModel : public QAbstractListModel
{
    Q_OBJECT

public:
    explicit AcquisitionTimelineModel(QObject *parent = nullptr);
    ~AcquisitionTimelineModel() override;

    // No rows in this build.
    int rowCount(const QModelIndex & = QModelIndex()) const override { return 0; }
    QVariant data(const QModelIndex &, int = Qt::DisplayRole) const override { return {}; }

    // Opens the three databases read-only; false when the timeline cannot be shown.
    virtual bool open(const QString &evidenceDbPath, const QString &cookieDbPath,
                      const QString &certificateDbPath);
    virtual void close();
};
