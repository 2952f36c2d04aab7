#pragma once

#include "norvalib_global.h"

#include "foundation/enums.h"

#include <QMap>
#include <QObject>
#include <QString>

// One search result of a workspace's full-text index: one matching text of one
// captured document, with the document's texts that matched, by type. Made by
// TableDocumentsFTS, its parent, which frees it when the result list is cleared.
class NORVALIB_EXPORT FTIEntry : public QObject
{
    Q_OBJECT
    Q_PROPERTY(qint64 timeStamp READ timeStamp WRITE setTimeStamp NOTIFY timeStampChanged)
    Q_PROPERTY(
        QString timeStampGUI READ timeStampGUI WRITE setTimeStampGUI NOTIFY timeStampGUIChanged)
    Q_PROPERTY(QString url READ url WRITE setUrl NOTIFY urlChanged)
    Q_PROPERTY(QString mimeType READ mimeType WRITE setMimeType NOTIFY mimeTypeChanged)
    Q_PROPERTY(QString uid READ uid WRITE setUid NOTIFY uidChanged)
    Q_PROPERTY(qint64 size READ size CONSTANT)
    Q_PROPERTY(QString source READ source CONSTANT)

public:
    // timeStamp: the capture time, milliseconds since 1970 UTC; size: the response
    // body's size in bytes.
    FTIEntry(const Enums::ContentTypes &type, const qint64 &timeStamp, const QString &url,
             const QString &mimeType, const QString &uid,
             QMap<Enums::ContentTypes, QString> contents, const qint64 &size, QObject *parent);

    // Empty when the document has no matching text of that type.
    QString content(const Enums::ContentTypes &type) const;
    const QMap<Enums::ContentTypes, QString> &contents() const { return m_contents; }
    const Enums::ContentTypes &sourceType() const { return m_type; }
    // The name of the matching text's type, translated.
    QString source() const;
    // "yyyy-MM-dd HH:mm:ss.zzz" in UTC.
    QString timeStampGUI() const;

    qint64 timeStamp() const { return m_timeStamp; }
    QString url() const { return m_url; }
    QString mimeType() const { return m_mimeType; }
    QString uid() const { return m_uid; }
    qint64 size() const { return m_size; }

    void setTimeStamp(const qint64 &value);
    // Derived from the time stamp: accepts the value and changes nothing.
    void setTimeStampGUI(const QString &value);
    void setUrl(const QString &value);
    void setMimeType(const QString &value);
    void setUid(const QString &value);

signals:
    void timeStampChanged();
    void timeStampGUIChanged();
    void urlChanged();
    void mimeTypeChanged();
    void uidChanged();
    // Never emitted: the texts of an entry do not change.
    void contentChanged();

private:
    Enums::ContentTypes m_type;
    qint64 m_timeStamp;
    QString m_url;
    QString m_mimeType;
    QString m_uid;
    qint64 m_size;
    // Shared by every entry of one document.
    QMap<Enums::ContentTypes, QString> m_contents;
};
