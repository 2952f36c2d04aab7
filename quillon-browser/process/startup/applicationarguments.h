#pragma once

#include <QByteArrayList>
#include <QStringList>

#include <vector>

// A fixed argument vector for the application object, in place of the real
// command line; it must outlive the application object, which keeps argv.
class ApplicationArguments
{
public:
    explicit ApplicationArguments(const QStringList &arguments);

    int &argc();
    char **argv();

private:
    Q_DISABLE_COPY_MOVE(ApplicationArguments)

    QByteArrayList m_storage;
    std::vector<char *> m_vector;
    int m_count = 0;
};
