#include "workspace/regexentry.h"

RegexEntry::RegexEntry(const int &id, const QString &name, const QString &pattern,
                       QObject *parent)
    : QObject(parent), m_pattern(pattern), m_name(name), m_id(id)
{
}

RegexEntry::RegexEntry(QObject *parent) : QObject(parent) {}

QString RegexEntry::name() const
{
    return m_name;
}

QString RegexEntry::displayName() const
{
    return QStringLiteral("(%2) %1").arg(m_name, QString::number(m_count));
}

int RegexEntry::count() const
{
    return m_count;
}

int RegexEntry::id() const
{
    return m_id;
}

bool RegexEntry::internal() const
{
    return m_internal;
}

void RegexEntry::setName(const QString &value)
{
    m_name = value;
    emit nameChanged();
    emit displayNameChanged();
}

void RegexEntry::setDisplayName(const QString &value)
{
    Q_UNUSED(value)
}

void RegexEntry::setCount(int value)
{
    if (m_count == value)
        return;
    m_count = value;
    emit countChanged();
    emit displayNameChanged();
}

void RegexEntry::setId(int value)
{
    m_id = value;
    emit idChanged();
}

void RegexEntry::setInternal(bool value)
{
    if (m_internal == value)
        return;
    m_internal = value;
    emit internalChanged();
}
