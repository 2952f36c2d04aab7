#pragma once

#include "norvalib_global.h"

#include "session/fileinfo.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QSharedPointer>
#include <QString>
#include <QStringList>

class Acquisition;
class CaseDatabase;
class SessionInfo;
class Storage;

// One case of the investigator: identifiers, names, dates, state, batch
// settings, sealed package and the list of its acquisitions. The case, its
// acquisitions and its case database belong to one thread.
class NORVALIB_EXPORT Case : public QObject
{
    Q_OBJECT
    Q_PROPERTY(FileInfo *summary READ summary WRITE setSummary NOTIFY summaryChanged)
    Q_PROPERTY(FileInfo *archive READ archive WRITE setArchive NOTIFY archiveChanged)
    Q_PROPERTY(QString internalId READ internalId WRITE setInternalId NOTIFY internalIdChanged)
    Q_PROPERTY(QString externalId READ externalId WRITE setExternalId NOTIFY externalIdChanged)
    Q_PROPERTY(QString internalName READ internalName WRITE setInternalName
                   NOTIFY internalNameChanged)
    Q_PROPERTY(QString externalName READ externalName WRITE setExternalName
                   NOTIFY externalNameChanged)
    Q_PROPERTY(QString description READ description WRITE setDescription
                   NOTIFY descriptionChanged)
    Q_PROPERTY(QString owner READ owner WRITE setOwner NOTIFY ownerChanged)
    Q_PROPERTY(QString creationDateString READ creationDateString WRITE setCreationDateString
                   NOTIFY creationDateChanged)
    Q_PROPERTY(QString state READ state WRITE setState NOTIFY stateChanged)
    Q_PROPERTY(bool doOnlineReports READ doOnlineReports WRITE setDoOnlineReports
                   NOTIFY doOnlineReportsChanged)
    Q_PROPERTY(bool batch READ batch WRITE setBatch NOTIFY batchChanged)
    Q_PROPERTY(bool dumpImages READ dumpImages WRITE setDumpImages NOTIFY dumpImagesChanged)
    Q_PROPERTY(bool dumpVideo READ dumpVideo WRITE setDumpVideo NOTIFY dumpVideoChanged)
    Q_PROPERTY(bool canContinueBatch READ canContinueBatch WRITE setCanContinueBatch
                   NOTIFY canContinueBatchChanged)
    Q_PROPERTY(QString batchUrls READ batchUrls WRITE setBatchUrls NOTIFY batchUrlsChanged)
    Q_PROPERTY(QString lastEditString READ lastEditString WRITE setLastEditString
                   NOTIFY lastEditChanged)
    Q_PROPERTY(QString tillDate READ tillDate WRITE setTillDate NOTIFY tillDateChanged)

public:
    static const QString Prefix;

    // A new case: fresh internal id (also both names), created now, owner
    // "<<Unknown>>" and state "Open" in the user's language.
    explicit Case(QObject *parent = nullptr);

    FileInfo *summary() const;
    FileInfo *archive() const;
    QString internalId() const;
    QString externalId() const;
    QString internalName() const;
    QString externalName() const;
    QString description() const;
    QString owner() const;
    QString state() const;
    bool batch() const;
    QString batchUrls() const;
    bool canContinueBatch() const;
    bool doOnlineReports() const;
    bool dumpImages() const;
    bool dumpVideo() const;
    QDateTime creationDate() const;
    QDateTime closureDate() const;
    QDateTime lastEdit() const;
    QString creationDateString() const;
    QString lastEditString() const;
    // Three months after the birth of the sealed package, in UTC; empty
    // while the case has no package.
    QString tillDate() const;

    void setInternalId(const QString &value);
    void setExternalId(const QString &value);
    void setInternalName(const QString &value);
    void setExternalName(const QString &value);
    void setDescription(const QString &value);
    void setOwner(const QString &value);
    void setState(const QString &value);
    void setCreationDate(const QDateTime &value);
    void setLastEdit(const QDateTime &value);
    void setBatch(const bool &value);
    void setCanContinueBatch(const bool &value);
    void setDoOnlineReports(const bool &value);
    void setDumpImages(const bool &value);
    void setDumpVideo(const bool &value);
    // Stored silently: the closure is announced through the state.
    void setClosureDate(const QDateTime &value);
    // Always announce, so that a rebuilt package refreshes the views.
    void setArchive(FileInfo *value);
    void setSummary(FileInfo *value);
    // Also decides whether at least one line ("+" marks a done one) remains.
    void setBatchUrls(const QString &value);
    // Derived texts: these do nothing.
    void setCreationDateString(const QString &value);
    void setLastEditString(const QString &value);
    void setTillDate(const QString &value);

    // The list does not own the acquisitions.
    QList<QObject *> &acquisitions();
    void setAcquisitions(const QList<QObject *> &value);
    // The acquisition must have no parent; it moves to the case's thread.
    void AddAcquisition(Acquisition *acquisition);

    QSharedPointer<CaseDatabase> caseDatabase() const;
    void setCaseDatabase(const QSharedPointer<CaseDatabase> &database);
    // Opens the database of the storage's current case under the internal id.
    void CreateDatabase(QSharedPointer<Storage> storage);
    // False, logged, without a case database or when the row is not written.
    bool addToDb(SessionInfo *session);
    bool updateInDb();

    // Full paths of the acquisition folders beside the case database; linked
    // folders and names that are not acquisition ids are skipped with a warning.
    QStringList acquisitionDirectories() const;
    // Loads every acquisition folder's database read-only into this case; an
    // unreadable database gives a corrupted placeholder. Each acquisition is
    // read through a storage frozen on this case and that acquisition: the
    // session under the storage is never changed.
    void getAcquisitions(QSharedPointer<Storage> storage, const bool &managerView);
    void getAcquisitions(QSharedPointer<Storage> storage, const bool &managerView,
                         bool loadEvidences);

signals:
    void acquisitionsChanged();
    void internalIdChanged();
    void externalIdChanged();
    void dumpVideoChanged();
    void canContinueBatchChanged();
    void internalNameChanged();
    void externalNameChanged();
    void descriptionChanged();
    void ownerChanged();
    void creationDateChanged();
    void stateChanged();
    void archiveChanged();
    void lastEditChanged();
    void tillDateChanged();
    void summaryChanged();
    void doOnlineReportsChanged();
    void batchUrlsChanged();
    void batchChanged();
    void dumpImagesChanged();

private:
    // The storage is frozen on the acquisition of the folder.
    void loadAcquisitionFolder(const QSharedPointer<Storage> &storage, const bool &managerView,
                               bool loadEvidences);

    QSharedPointer<CaseDatabase> m_caseDatabase;
    FileInfo *m_summary = nullptr;
    QDateTime m_creationDate;
    QDateTime m_closureDate;
    QString m_internalId;
    QString m_externalId;
    QString m_internalName;
    QString m_externalName;
    QString m_description;
    QString m_owner;
    QString m_state;
    FileInfo *m_archive = nullptr;
    QString m_batchUrls;
    bool m_batch = false;
    bool m_canContinueBatch = false;
    QDateTime m_lastEdit;
    QList<QObject *> m_acquisitions;
    bool m_doOnlineReports = false;
    bool m_dumpImages = false;
    bool m_dumpVideo = false;
};
