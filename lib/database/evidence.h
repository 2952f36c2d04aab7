#pragma once

#include "norvalib_global.h"
#include "session/fileinfo.h"

#include <QByteArray>
#include <QDateTime>
#include <QImage>
#include <QObject>
#include <QString>

class QSqlDatabase;

// One stored evidence as shown to the investigator, read back from the Evidence
// table of an acquisition database. The preview image and the mail text (both
// in the row's Image column) are read only when asked for, through a private
// read-only connection to the database file, and kept for the row they belong
// to. Lives on the thread of its owner; loading never touches the owner's
// connection.
class NORVALIB_EXPORT Evidence : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString uid READ uid WRITE setUid NOTIFY uidChanged)
    Q_PROPERTY(QString mail READ mail WRITE setMail NOTIFY mailChanged)
    Q_PROPERTY(QString pageTitle READ pageTitle WRITE setPageTitle NOTIFY pageTitleChanged)
    Q_PROPERTY(QString pageTitle2 READ pageTitle2 WRITE setPageTitle2 NOTIFY pageTitle2Changed)
    Q_PROPERTY(QString timeStampString READ timeStampString WRITE setTimeStampString
                   NOTIFY timeStampChanged)
    Q_PROPERTY(QString domain READ domain WRITE setDomain NOTIFY domainChanged)
    Q_PROPERTY(QString url READ url WRITE setURL NOTIFY urlChanged)
    Q_PROPERTY(QString url2 READ url2 WRITE setURL2 NOTIFY url2Changed)
    Q_PROPERTY(QString ua READ ua WRITE setUA NOTIFY uaChanged)
    Q_PROPERTY(QString ua2 READ ua2 WRITE setUA2 NOTIFY ua2Changed)
    Q_PROPERTY(QImage image READ image WRITE setImage NOTIFY imageChanged)
    Q_PROPERTY(QString imageBase64 READ imageBase64 WRITE setImageBase64
                   NOTIFY imageBase64Changed)
    Q_PROPERTY(QString fileName READ fileName WRITE setFileName NOTIFY fileNameChanged)
    Q_PROPERTY(QString filePath READ filePath WRITE setFilePath NOTIFY filePathChanged)
    Q_PROPERTY(QString type READ type WRITE setType NOTIFY typeChanged)
    Q_PROPERTY(QString parentType READ parentType WRITE setParentType NOTIFY parentTypeChanged)
    Q_PROPERTY(FileInfo *archive READ archive WRITE setArchive NOTIFY archiveChanged)
    Q_PROPERTY(FileInfo *summary READ summary WRITE setSummary NOTIFY summaryChanged)

public:
    static const QString Prefix;

    explicit Evidence(QObject *parent = nullptr);

    QString uid() const;
    QString url() const;
    QString url2() const;
    QString ua() const;
    QString ua2() const;
    QString domain() const;
    QString fileName() const;
    QString filePath() const;
    QString description() const;
    QString type() const;
    QString parentType() const;
    QString pageTitle() const;
    QString pageTitle2() const;
    QString sha2_256() const;
    QDateTime timeStamp() const;
    // TimeStamp::ForGrid of the time stamp
    QString timeStampString() const;
    FileInfo *archive() const;
    FileInfo *summary() const;

    // These load the stored content silently when it is not in memory yet; on
    // failure they return the empty value and a later call tries again.
    QImage image();
    QString imageBase64();
    QString mail();

    void setUid(const QString &uid);
    void setURL(const QString &url);
    void setURL2(const QString &url2);
    void setUA(const QString &ua);
    void setUA2(const QString &ua2);
    void setDomain(const QString &domain);
    void setFileName(const QString &fileName);
    void setFilePath(const QString &filePath);
    void setDescription(const QString &description);
    void setType(const QString &type);
    void setParentType(const QString &parentType);
    void setPageTitle(const QString &pageTitle);
    void setPageTitle2(const QString &pageTitle2);
    void setTimeStamp(const QDateTime &timeStamp);
    // Derived from the time stamp; does nothing.
    void setTimeStampString(const QString &text);
    void setSha2_256(const QString &sha2_256);
    // Always notifies; the image is not decoded from the text.
    void setImageBase64(const QString &imageBase64);
    void setArchive(FileInfo *archive);
    void setSummary(FileInfo *summary);
    void setImage(const QImage &image);
    void setImageByteArray(const QByteArray &bytes);
    void setMail(const QString &mail);
    // Records the file of a persistent SQLite connection as the content source;
    // the connection itself is not kept.
    void setDatabase(QSqlDatabase *db);

    // ID of the row in the Evidence table; -1 when not read from a database.
    int rowId = -1;
    QString investigator;

signals:
    void mailChanged();
    void uidChanged();
    void blockchainChanged();
    void urlChanged();
    void url2Changed();
    void uaChanged();
    void ua2Changed();
    void domainChanged();
    void timeStampChanged();
    void typeChanged();
    void archiveChanged();
    void descriptionChanged();
    void imageChanged();
    void filePathChanged();
    void fileNameChanged();
    void imageBase64Changed();
    void summaryChanged();
    void parentTypeChanged();
    void pageTitleChanged();
    void pageTitle2Changed();

public slots:
    void loadImage();
    void loadMail();

private:
    void resetCache();
    void resetCacheIfStale();
    bool readStoredContent(const char *label, QByteArray *content) const;
    bool queryStoredContent(const QSqlDatabase &db, const char *label,
                            QByteArray *content) const;
    void loadImageContent(const bool notify);
    void loadMailContent(const bool notify);
    void storeText(QString &member, const QString &value, void (Evidence::*changed)());

    QString m_pageTitle;
    QString m_pageTitle2;
    QString m_fileName;
    bool m_imageLoaded = false;
    bool m_mailLoaded = false;
    int m_cacheRowId = -1;
    QString m_filePath;
    QString m_description;
    QString m_type;
    QString m_parentType;
    QString m_imageBase64;
    QString m_sha2_256;
    QString m_uid;
    QString m_url;
    QString m_url2;
    QString m_mail;
    QString m_ua;
    QString m_ua2;
    QString m_domain;
    QDateTime m_timeStamp;
    QImage m_image;
    QString m_databasePath;
    FileInfo *m_archive = nullptr;
    FileInfo *m_summary = nullptr;
};
