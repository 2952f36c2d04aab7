#pragma once

#include <QFileInfo>
#include <QMap>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

class Acquisition;
class SessionInfo;
class Storage;
class TableAcquisitionMeta;
class TableChainOfCustody;

// Fills the metadata map of an acquisition that has ended, keyed by the
// AcquisitionMeta column names: who ran it with which version and when, its
// address and proxy, its network artifacts (capture, or why it wrote nothing,
// analyser, TLS key log, HAR, NetLog, why no body was captured), its video, the
// marked mails that were not downloaded, the page images page shots do not
// show and every capture option.
// Only the keys it sets are overwritten. Runs on the owner thread of the
// acquisition database.
class AcquisitionMetaCollector
{
public:
    AcquisitionMetaCollector(const TableAcquisitionMeta &names, SessionInfo *session,
                             Storage *storage, Acquisition *acquisition);

    // db: the acquisition database's connection, for the stored video duration.
    void collect(QSqlDatabase &db, const QString &captureFile, const QString &analyserPath,
                 const QString &proxyAddress);

private:
    void collectIdentity();
    void collectVideo(QSqlDatabase &db);
    void collectMailNotDownloaded(QSqlDatabase &db);
    void collectImagesNotShown(QSqlDatabase &db);
    using CustodyRows = bool (TableChainOfCustody::*)(const QSqlDatabase &, QStringList *,
                                                      QString *) const;
    // The rows the reader gives, one a line under key, for acquisitions of
    // that type only; the key is left out when they cannot be read.
    void collectCustodyRows(QSqlDatabase &db, const QString &key, int acquisitionType,
                            CustodyRows read, const char *what);
    void collectAddress();
    void collectNetworkTraffic(const QString &captureFile, const QString &analyserPath);
    void collectApplicationHar();
    void collectBodyCapture(QSqlDatabase &db);
    void collectNetLog();
    void collectSettings();
    void collectOptions();
    void collectFlags();
    // Name, size and SHA2-256 of a regular, readable file (not empty when
    // nonEmpty is set); false, entries untouched, otherwise.
    bool setArtifact(const QFileInfo &file, const bool nonEmpty, const QString &nameKey,
                     const QString &sizeKey, const QString &hashKey);
    void clear(const QStringList &keys);
    // The folder without the user folder, as stored in the database.
    QString relativeToUser(const QString &folder) const;
    static QString analyserVersion(const QString &program);

    const TableAcquisitionMeta &m_names;
    SessionInfo *m_session;
    Storage *m_storage;
    Acquisition *m_acquisition;
    QMap<QString, QString> &m_meta;
};
