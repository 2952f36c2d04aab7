#pragma once

#include <QObject>
#include <QString>

#include <memory>

// The text of one file of a finished acquisition for the review's summary pane:
// the file must be a regular file inside the acquisition folder, reached
// through no link or mount point. Text kinds show their first MiB decoded,
// other kinds their local file URL; a packet capture shows the summary of the
// acquisition's capture instead. The file is resolved and read on the global
// thread pool, one read at a time: requests made meanwhile collapse into the
// latest, and results of superseded requests are dropped. Failures are values
// (error). Lives and is called on the GUI thread.
class SummaryTextPreviewModel : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString text READ text NOTIFY stateChanged)
    Q_PROPERTY(QString error READ error NOTIFY stateChanged)
    Q_PROPERTY(QString path READ path NOTIFY stateChanged)
    Q_PROPERTY(QString previewUrl READ previewUrl NOTIFY stateChanged)
    Q_PROPERTY(bool textPreview READ textPreview NOTIFY stateChanged)
    Q_PROPERTY(bool truncated READ truncated NOTIFY stateChanged)
    Q_PROPERTY(bool loading READ loading NOTIFY stateChanged)

public:
    // What one background read hands back; each member lands in the property
    // of its name.
    struct Result
    {
        QString text;
        QString error;
        QString previewUrl;
        bool textPreview = false;
        bool truncated = false;
    };

    explicit SummaryTextPreviewModel(QObject *parent = nullptr);
    ~SummaryTextPreviewModel() override;

    // Voids every earlier selection; packetCaptureSummaryPath is shown when a
    // packet capture is picked.
    void setAcquisitionRoot(const QString &acquisitionRoot,
                            const QString &packetCaptureSummaryPath);

    Q_INVOKABLE void load(const QString &path);
    Q_INVOKABLE void clear();
    // By the name's suffix alone.
    Q_INVOKABLE bool supportsText(const QString &path) const;

    QString text() const;
    QString error() const;
    QString path() const;
    QString previewUrl() const;
    bool textPreview() const;
    bool truncated() const;
    bool loading() const;

signals:
    void stateChanged();
    void acquisitionRootChanged();
    // A background read for path has just started.
    void requestStarted(const QString &path);

private:
    struct Private;

    void clearState();
    void startPending();

    std::unique_ptr<Private> d;
};
