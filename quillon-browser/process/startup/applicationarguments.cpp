#include "process/startup/applicationarguments.h"

ApplicationArguments::ApplicationArguments(const QStringList &arguments)
{
    for (const QString &argument : arguments)
        m_storage.append(argument.toUtf8());
    for (QByteArray &argument : m_storage)
        m_vector.push_back(argument.data());
    m_vector.push_back(nullptr);
    m_count = static_cast<int>(m_storage.size());
}

int &ApplicationArguments::argc()
{
    return m_count;
}

char **ApplicationArguments::argv()
{
    return m_vector.data();
}
