#pragma once

#include <QFileSystemModel>
#include <QHash>
#include <QList>
#include <QObject>
#include <QSharedPointer>
#include <QString>

class Acquisition;
class AcquisitionDatabase;
class AcquisitionTimelineModel;
class BrowserNeighbours;
class Case;
class CookieReviewModel;
class EvidenceReviewModel;
class HarReviewModel;
class ObjectBase;
class RRTableModel;
class RequestResponse;
class Storage;
class SummaryTextPreviewModel;
class TlsCertificateReviewModel;

// The finished acquisition a review shows and the models the review window
// reads it through: the case holding it, its request/response table, its
// evidence, timeline, cookies and TLS certificates, the application HAR, the
// summary previews, its file tree and its videos. The HAR and summary models
// exist in every session; the rest once the acquisition is open. GUI thread.
class AcquisitionReview : public QObject
{
    Q_OBJECT

public:
    // The review's models are made by neighbours.
    AcquisitionReview(QSharedPointer<Storage> storage, const BrowserNeighbours &neighbours,
                      QObject *parent = nullptr);

    // Loads the acquisition of the database with its models; false when the
    // database holds other than exactly one acquisition.
    bool open(const QSharedPointer<AcquisitionDatabase> &database, bool withVideos);
    // Lets the models go of their databases.
    void close();

    Acquisition *acquisition() const;
    // The acquisition folder; empty before open.
    QString acquisitionPath() const;
    // The record of the table's row; null out of range or without a table.
    const RequestResponse *requestResponse(int index) const;
    RRTableModel *requestResponseTable() const;
    AcquisitionTimelineModel *timelineModel() const;
    CookieReviewModel *cookieModel() const;
    TlsCertificateReviewModel *tlsCertificateModel() const;
    HarReviewModel *harModel() const;
    EvidenceReviewModel *evidenceModel() const;
    SummaryTextPreviewModel *summaryTextPreviewModel() const;
    QFileSystemModel *allFiles();
    QList<ObjectBase *> videos() const;

private:
    QHash<QString, QString> evidenceComments() const;
    void collectVideos(const QString &folder);

    QSharedPointer<Storage> m_storage;
    const BrowserNeighbours &m_neighbours;
    HarReviewModel *m_harModel = nullptr;
    SummaryTextPreviewModel *m_summaryTextPreviewModel = nullptr;
    Case *m_case = nullptr;
    Acquisition *m_acquisition = nullptr;
    QString m_acquisitionPath;
    QList<QObject *> m_requestResponses;
    RRTableModel *m_requestResponseTable = nullptr;
    AcquisitionTimelineModel *m_timelineModel = nullptr;
    CookieReviewModel *m_cookieModel = nullptr;
    TlsCertificateReviewModel *m_tlsCertificateModel = nullptr;
    EvidenceReviewModel *m_evidenceModel = nullptr;
    QFileSystemModel m_allFiles;
    QList<ObjectBase *> m_videos;
};
