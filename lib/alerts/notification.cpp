/*
 * Stores the banner's state and signals a change only when a value really differs, assigning it
 * before the emit so that directly connected slots read the new one.
 */
#include "alerts/notification.h"

Notification::Notification(QObject *parent)
    : QObject(parent)
{
}

void Notification::setExist(bool exist)
{
    if (m_exist == exist)
        return;
    m_exist = exist;
    emit existChanged();
}

void Notification::setText(const QString &text)
{
    if (m_text == text)
        return;
    m_text = text;
    emit textChanged();
}

void Notification::setTitle(const QString &title)
{
    if (m_title == title)
        return;
    m_title = title;
    emit titleChanged();
}

void Notification::dismiss()
{
    setExist(false);
}
