#include "alerts/alert.h"

Alert::Alert(const QString &timeStamp, const QString &type, const QString &action,
             const QString &details, const QString &image, QObject *parent)
    : QObject(parent)
    , m_type(type)
    , m_timeStamp(timeStamp)
    , m_action(action)
    , m_details(details)
    , m_image(image)
{
}

Alert::Alert(const QString &timeStamp, const QString &type, const QString &action,
             const QString &details, QObject *parent)
    : Alert(timeStamp, type, action, details, QString(), parent)
{
}
