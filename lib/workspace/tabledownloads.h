#pragma once

#include "norvalib_global.h"

#include <QByteArray>
#include <QMutex>
#include <QObject>
#include <QPointer>
#include <QSqlDatabase>
#include <QString>
#include <QVariantList>

// The files downloaded in a workspace, with their digests and, by save method,
// their bytes, kept in a Firebird file of its own beside the workspace database
// (base path + ".FDB") on a connection of its own. Also serves the newest
// captured response body of an address from the workspace's captured-traffic
// table, reached only as a QObject through CapturedTrafficAccess.
// Thread: every call on the thread that created the object; addFile, addTraffic
// and wipe are serialised by the object's lock.
class NORVALIB_EXPORT TableDownloads : public QObject
{
    Q_OBJECT

public:
    static const QString Table;      // "Downloads"
    static const QString Url;        // "Url"
    static const QString FileName;   // "FileName"
    static const QString Data;       // "Data"
    static const QString Size;       // "Size"
    static const QString MD5;        // "MD5"
    static const QString SHA3_256;   // "SHA3_256"
    static const QString SHA2_256;   // "SHA2_256"
    static const QString TimeStamp;  // "TimeStamp"
    static const QString SaveMethod; // "SaveMethod"

    // Contents up to this many bytes are recorded without their bytes.
    static constexpr qint64 SimpleLimit = 1000000000;

    // Opens basePath + ".FDB", made from the seed when missing (an existing file
    // is never replaced). trafficStore is the captured-traffic table; not owned,
    // may be null.
    TableDownloads(const QString &basePath, QObject *trafficStore, QObject *parent);
    ~TableDownloads() override;

    // The downloads table and its sequence on any open connection; a "Size"
    // of an older file made as INTEGER is widened to BIGINT.
    static void createSchema(const QSqlDatabase &connection);

    // Records a file on disk; the whole file is read into memory. A file that
    // cannot be read gives a row with empty digests and size 0.
    void addFile(const QString &url, const QString &filePath);
    // Records content held in memory, bytes included.
    void addTraffic(const QString &url, const QByteArray &data);
    // The response body of the newest captured exchange of exactly that address;
    // empty when there is none.
    QByteArray getTraffic(const QString &url) const;

public slots:
    // The size of the downloads file in bytes; 0 when it does not exist.
    qint64 size() const;
    // Replaces the downloads file by a fresh copy of the seed: every row is gone.
    void wipe();
    // The folder that holds the downloads file.
    QString dir() const;

private:
    static void widenSize(const QSqlDatabase &connection);
    static bool makeFile(const QString &filePath);
    void open(const QString &failureText);
    void insertRow(const QString &operation, const QVariantList &values);

    const QString m_filePath;
    QPointer<QObject> m_trafficStore;
    QSqlDatabase m_connection;
    QMutex m_lock;
};
