#pragma once

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QVariantList>
#include <QVariantMap>

#include <memory>

// The evidence browser of a finished acquisition's review: one row per
// evidence id, newest first, with the operator's comment; the files of the
// selected evidence in the unpacked acquisition folder, listed on the global
// thread pool (a newer selection supersedes an older listing, whose result is
// dropped); and the bounded text of a listed text file. Nothing outside the
// acquisition folder or the selected evidence's part of it is listed, no link
// or mount point is crossed, and nothing is written. Failures are values
// (lastError, the preview's "error"). Lives and is called on the GUI thread.
class EvidenceReviewModel : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QVariantList evidences READ evidences NOTIFY evidencesChanged)
    Q_PROPERTY(QVariantList files READ files NOTIFY filesChanged)
    Q_PROPERTY(QString selectedEvidenceId READ selectedEvidenceId
                   NOTIFY selectedEvidenceIdChanged)
    Q_PROPERTY(bool loading READ loading NOTIFY loadingChanged)
    Q_PROPERTY(QString lastError READ lastError NOTIFY lastErrorChanged)

public:
    explicit EvidenceReviewModel(QObject *parent = nullptr);
    ~EvidenceReviewModel() override;

    // Rebuilds every property from the evidence objects (read by their
    // properties) and the comments by evidence id; starts no listing.
    void setAcquisition(const QString &acquisitionFolder, const QList<QObject *> &evidences,
                        const QHash<QString, QString> &comments);

    // Selects the evidence and starts the listing of its files.
    Q_INVOKABLE void selectEvidence(const QString &uid);
    // {"text", "error", "truncated"} of a listed, available text file of the
    // selected evidence: its first MiB, decoded by its byte-order mark (UTF-8
    // without one). Read on the calling thread.
    Q_INVOKABLE QVariantMap readTextPreview(const QString &path) const;

    QVariantList evidences() const;
    QVariantList files() const;
    QString selectedEvidenceId() const;
    bool loading() const;
    QString lastError() const;

signals:
    void evidencesChanged();
    void filesChanged();
    void selectedEvidenceIdChanged();
    void loadingChanged();
    void lastErrorChanged();

private:
    struct Private;

    void cancelScan();
    void setLastError(const QString &text);
    void setLoading(bool loading);
    // previous: the rows of the last listing, let go on the pool.
    void startScan(QVariantList previous);

    std::unique_ptr<Private> d;
};
