#include "workspace/specpage.h"

SpecPage::SpecPage(const QString &name, const QString &content, QObject *parent)
    : QObject(parent)
    , m_name(name)
    , m_content(content)
{
}

QString SpecPage::name() const
{
    return m_name;
}

void SpecPage::setName(const QString &name)
{
    if (m_name == name)
        return;
    m_name = name;
    emit nameChanged();
}

QString SpecPage::content() const
{
    return m_content;
}

void SpecPage::setContent(const QString &content)
{
    if (m_content == content)
        return;
    m_content = content;
    emit contentChanged();
}
