#include "workspace/regex.h"

Regex::Regex(QObject *parent)
    : ObjectBase(parent)
{
}

bool Regex::buildIn() const
{
    return m_buildIn;
}

void Regex::setBuildIn(bool buildIn)
{
    if (m_buildIn == buildIn)
        return;
    m_buildIn = buildIn;
    emit buildInChanged();
}
