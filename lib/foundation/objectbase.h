#pragma once

#include "norvalib_global.h"

#include <QByteArray>
#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>

// A named value with notifying properties, the root of the library's model
// classes. Lists of them travel as QVariant lists holding ObjectBase pointers.
// Owned by its QObject parent; used on the thread that owns it.
class NORVALIB_EXPORT ObjectBase : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString id READ id WRITE setId NOTIFY idChanged)
    Q_PROPERTY(QString name READ name WRITE setName NOTIFY nameChanged)
    Q_PROPERTY(QString timeStamp READ timeStamp WRITE setTimeStamp NOTIFY timeStampChanged)
    Q_PROPERTY(QString timeStampLocal READ timeStampLocal WRITE setTimeStampLocal
                   NOTIFY timeStampChanged)
    Q_PROPERTY(QString value READ value WRITE setValue NOTIFY valueChanged)
    Q_PROPERTY(QString targetId READ targetId WRITE setTargetId NOTIFY targetIdChanged)
    Q_PROPERTY(QString image READ image WRITE setImage NOTIFY imageChanged)
    Q_PROPERTY(QString imageBase64 READ imageBase64 WRITE setImageBase64
                   NOTIFY imageBase64Changed)
    Q_PROPERTY(QStringList values READ values WRITE setValues NOTIFY valuesChanged)
    Q_PROPERTY(bool checked READ checked WRITE setChecked NOTIFY checkedChanged)

public:
    // A new object with a fresh braced UUID as identifier.
    explicit ObjectBase(QObject *parent = nullptr);
    // Keeps the four values as given (no file is loaded); the identifier stays empty.
    ObjectBase(const QString &name, const QString &value, const QDateTime &timeStamp,
               const QString &image, QObject *parent = nullptr);

    // The CRC-32 text of the identifier; subclasses give their own fingerprint.
    virtual QString crc() const;

    QString id() const;
    void setId(const QString &id);
    // Gives a non-empty identifier a new braced UUID; an empty one stays empty.
    void resetId();

    QString name() const;
    void setName(const QString &name);

    QString value() const;
    void setValue(const QString &value);

    QString targetId() const;
    void setTargetId(const QString &targetId);

    QStringList values() const;
    void setValues(const QStringList &values);

    bool checked() const;
    void setChecked(bool checked);

    // The time stamp in its own zone, and converted to local time.
    QString timeStamp() const;
    QString timeStampLocal() const;
    QDateTime timeStampValue() const;
    // Always notifies. The two text setters below only complete the properties.
    void setTimeStampFromDateTime(const QDateTime &timeStamp);
    void setTimeStamp(const QString &timeStamp);
    void setTimeStampLocal(const QString &timeStamp);

    QString image() const;
    // Takes a path (a "file:///" form is accepted) and loads the file when it exists.
    void setImage(const QString &image);
    // A PNG data URL of the image; empty when there are no image bytes.
    QString imageBase64() const;
    void setImageBase64(const QString &imageBase64);
    QByteArray imageByteArray() const;
    void setImageByteArray(const QByteArray &bytes);
    // Stores the bytes without refreshing the Base64 cache.
    void setImageByteArrayLazy(const QByteArray &bytes);

    // {"name", "value", "id"}: nothing else is saved.
    QJsonObject Save() const;
    // Objects of the "data" array of a JSON file; the caller owns them.
    static QList<QVariant> load(const QString &path);
    // The first element whose identifier is id; invalid for an empty id or no match.
    static QVariant find(const QList<QVariant> &list, const QString &id);

signals:
    void checkedChanged();
    void idChanged();
    void nameChanged();
    void imageChanged();
    void timeStampChanged();
    void valuesChanged();
    void valueChanged();
    void targetIdChanged();
    void imageBase64Changed();

private:
    static QString newId();
    static QString pngBase64(const QByteArray &bytes);
    static ObjectBase *fromJson(const QJsonObject &object);

    QStringList m_values;
    QString m_id;
    QString m_value;
    QString m_targetId;
    QDateTime m_timeStamp;
    QString m_name;
    QString m_image;
    bool m_checked = false;
    // The cache is filled lazily by the const reader, hence mutable.
    mutable QString m_imageBase64;
    QByteArray m_imageByteArray;
};
