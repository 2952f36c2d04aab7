/*
 * Holds the data of one search result, all of it given to the constructor. Type, size and texts
 * have no setter; the time stamp, address, MIME type and UID can be replaced, and their setters
 * emit a signal only when the value differs. The source name and the time text are worked out on
 * each call from the stored type and time stamp.
 */
#include "workspace/ftientry.h"

#include "foundation/timestamp.h"

#include <QDateTime>
#include <QTimeZone>

FTIEntry::FTIEntry(const Enums::ContentTypes &type, const qint64 &timeStamp, const QString &url,
                   const QString &mimeType, const QString &uid,
                   QMap<Enums::ContentTypes, QString> contents, const qint64 &size,
                   QObject *parent)
    : QObject(parent)
    , m_type(type)
    , m_timeStamp(timeStamp)
    , m_url(url)
    , m_mimeType(mimeType)
    , m_uid(uid)
    , m_size(size)
    , m_contents(std::move(contents))
{
}

QString FTIEntry::content(const Enums::ContentTypes &type) const
{
    return m_contents.value(type);
}

QString FTIEntry::source() const
{
    switch (m_type) {
    case Enums::HTML:
        return tr("HTML");
    case Enums::Text:
        return tr("Text");
    case Enums::RegexHTML:
        return tr("RegexHTML");
    case Enums::RegexText:
        return tr("RegexText");
    case Enums::Script:
        return tr("Script");
    case Enums::Meta:
        return tr("Meta");
    // Enums::Unknown and any other type without a case end up here.
    default:
        return tr("Unknown");
    }
}

QString FTIEntry::timeStampGUI() const
{
    // The zone is given explicitly so that the text does not depend on the computer's time zone: a
    // stamp of 0 gives midnight on 1 January 1970.
    return TimeStamp::ForGUIUTC(QDateTime::fromMSecsSinceEpoch(m_timeStamp, QTimeZone::utc()),
                                false);
}

void FTIEntry::setTimeStamp(const qint64 &value)
{
    if (m_timeStamp == value)
        return;
    m_timeStamp = value;
    emit timeStampChanged();
}

void FTIEntry::setTimeStampGUI(const QString &value)
{
    // The property needs a WRITE function; the text is not parsed back into a time.
    Q_UNUSED(value)
}

void FTIEntry::setUrl(const QString &value)
{
    if (m_url == value)
        return;
    m_url = value;
    emit urlChanged();
}

void FTIEntry::setMimeType(const QString &value)
{
    if (m_mimeType == value)
        return;
    m_mimeType = value;
    emit mimeTypeChanged();
}

void FTIEntry::setUid(const QString &value)
{
    if (m_uid == value)
        return;
    m_uid = value;
    emit uidChanged();
}
