/*
 * Holds the values behind the properties and signals a change once it is stored; the comparing
 * setters return early on an equal value. An image passes through linked forms: setImage takes a
 * path and loads the file's bytes, the bytes are re-encoded as PNG, and the Base64 text of that
 * PNG is cached for the data URL reader. Objects read from JSON are filled through the same
 * setters, and find looks one up in a list by its identifier.
 */
#include "foundation/objectbase.h"

#include "foundation/filesystemutil.h"
#include "foundation/hash.h"
#include "foundation/timestamp.h"

#include <QBuffer>
#include <QFileInfo>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QUuid>

namespace {
// Announces PNG, so the cached text behind it must be PNG data; pngBase64 sees to that by
// re-encoding, and a loaded JPEG also comes out as PNG.
const QString DataUrlPrefix = QStringLiteral("data:image/png;base64,");
} // namespace

ObjectBase::ObjectBase(QObject *parent)
    : QObject(parent)
    , m_id(newId())
{
}

ObjectBase::ObjectBase(const QString &name, const QString &value, const QDateTime &timeStamp,
                       const QString &image, QObject *parent)
    : QObject(parent)
    , m_value(value)
    , m_timeStamp(timeStamp)
    , m_name(name)
    , m_image(image)
{
}

QString ObjectBase::crc() const
{
    return Hash::crc(m_id);
}

QString ObjectBase::id() const
{
    return m_id;
}

void ObjectBase::setId(const QString &id)
{
    // Returning before the signal lets two objects that are bound to each other settle instead of
    // signalling in circles.
    if (m_id == id)
        return;
    m_id = id;
    emit idChanged();
}

void ObjectBase::resetId()
{
    // An empty identifier means none, and find never matches it.
    if (m_id.isEmpty())
        return;
    m_id = newId();
    emit idChanged();
}

QString ObjectBase::name() const
{
    return m_name;
}

void ObjectBase::setName(const QString &name)
{
    if (m_name == name)
        return;
    m_name = name;
    emit nameChanged();
}

QString ObjectBase::value() const
{
    return m_value;
}

void ObjectBase::setValue(const QString &value)
{
    if (m_value == value)
        return;
    m_value = value;
    emit valueChanged();
}

QString ObjectBase::targetId() const
{
    return m_targetId;
}

void ObjectBase::setTargetId(const QString &targetId)
{
    if (m_targetId == targetId)
        return;
    m_targetId = targetId;
    emit targetIdChanged();
}

QStringList ObjectBase::values() const
{
    return m_values;
}

void ObjectBase::setValues(const QStringList &values)
{
    if (m_values == values)
        return;
    m_values = values;
    emit valuesChanged();
}

bool ObjectBase::checked() const
{
    return m_checked;
}

void ObjectBase::setChecked(bool checked)
{
    if (m_checked == checked)
        return;
    m_checked = checked;
    emit checkedChanged();
}

QString ObjectBase::timeStamp() const
{
    return TimeStamp::ForGUI(m_timeStamp);
}

QString ObjectBase::timeStampLocal() const
{
    return TimeStamp::ForGUI(m_timeStamp.toLocalTime());
}

QDateTime ObjectBase::timeStampValue() const
{
    return m_timeStamp;
}

void ObjectBase::setTimeStampFromDateTime(const QDateTime &timeStamp)
{
    m_timeStamp = timeStamp;
    // One signal serves both text properties, since timeStamp and timeStampLocal are both derived
    // from m_timeStamp.
    emit timeStampChanged();
}

// The text properties are read-only in effect: the time stamp changes only
// through setTimeStampFromDateTime.
void ObjectBase::setTimeStamp(const QString &timeStamp)
{
    Q_UNUSED(timeStamp)
}

void ObjectBase::setTimeStampLocal(const QString &timeStamp)
{
    Q_UNUSED(timeStamp)
}

QString ObjectBase::image() const
{
    return m_image;
}

// "file:///tmp/a.png" names the absolute path "/tmp/a.png": the URL form keeps its
// last slash so that the path stays absolute.
void ObjectBase::setImage(const QString &image)
{
    if (m_image == image)
        return;
    m_image = image;
    m_image.replace(QStringLiteral("file:///"), QStringLiteral("/"));
    // A non-empty text that names no file leaves the earlier bytes and Base64 text as they were;
    // only an empty one clears them.
    if (QFileInfo(m_image).isFile())
        setImageByteArray(FileSystemUtil::readFile(m_image));
    else if (image.isEmpty())
        setImageByteArray(QByteArray());
    emit imageChanged();
}

QString ObjectBase::imageBase64() const
{
    // Bytes stored by setImageByteArrayLazy while the cache is empty are encoded here at the first
    // read. A filled cache is used without a look at the bytes.
    if (m_imageBase64.isEmpty()) {
        if (m_imageByteArray.isEmpty())
            return QString();
        m_imageBase64 = pngBase64(m_imageByteArray);
    }
    return DataUrlPrefix + m_imageBase64;
}

void ObjectBase::setImageBase64(const QString &imageBase64)
{
    if (m_imageBase64 == imageBase64)
        return;
    // Expects the bare Base64 text, because the reader adds the prefix: "AAAA" is read back as
    // "data:image/png;base64,AAAA". The image bytes are not touched.
    m_imageBase64 = imageBase64;
    emit imageBase64Changed();
}

QByteArray ObjectBase::imageByteArray() const
{
    return m_imageByteArray;
}

void ObjectBase::setImageByteArray(const QByteArray &bytes)
{
    // Stored first, so that a slot on imageBase64Changed already reads the new bytes. Bytes that
    // are no image empty the cache.
    m_imageByteArray = bytes;
    setImageBase64(pngBase64(bytes));
}

void ObjectBase::setImageByteArrayLazy(const QByteArray &bytes)
{
    m_imageByteArray = bytes;
}

QJsonObject ObjectBase::Save() const
{
    return QJsonObject{{QStringLiteral("name"), m_name},
                       {QStringLiteral("value"), m_value},
                       {QStringLiteral("id"), m_id}};
}

QList<QVariant> ObjectBase::load(const QString &path)
{
    // Text that does not parse, or has no "data" array, ends as an empty list, not as an error.
    const QJsonDocument document = QJsonDocument::fromJson(FileSystemUtil::readFile(path));
    const QJsonArray data = document.object().value(QStringLiteral("data")).toArray();
    QList<QVariant> result;
    result.reserve(data.size());
    for (const QJsonValue &element : data)
        result.append(QVariant::fromValue(fromJson(element.toObject())));
    return result;
}

QVariant ObjectBase::find(const QList<QVariant> &list, const QString &id)
{
    if (id.isEmpty())
        return QVariant();
    for (const QVariant &element : list) {
        // A variant that holds no ObjectBase gives null here and is passed over.
        const ObjectBase *object = element.value<ObjectBase *>();
        if (object && object->id() == id)
            return element;
    }
    return QVariant();
}

QString ObjectBase::newId()
{
    return QUuid::createUuid().toString(QUuid::WithBraces);
}

// Base64 of the image re-encoded as PNG; empty when the bytes are no image.
QString ObjectBase::pngBase64(const QByteArray &bytes)
{
    const QImage image = QImage::fromData(bytes);
    if (image.isNull())
        return QString();
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    // The format is named because a buffer has no file suffix to derive it from.
    image.save(&buffer, "PNG");
    return QString::fromLatin1(png.toBase64());
}

// Members are set through the setters, so a missing "id" leaves the id empty.
ObjectBase *ObjectBase::fromJson(const QJsonObject &object)
{
    auto *result = new ObjectBase();
    result->setName(object.value(QStringLiteral("name")).toString());
    result->setValue(object.value(QStringLiteral("value")).toString());
    result->setImage(object.value(QStringLiteral("image")).toString());
    result->setId(object.value(QStringLiteral("id")).toString());
    return result;
}
