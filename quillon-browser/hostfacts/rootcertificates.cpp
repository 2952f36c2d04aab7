#include "hostfacts/rootcertificates.h"

bool dumpRootCertificates(const QString &)
{
    return false;
}

bool dumpRootCertificates(const QString &, const QString &)
{
    return false;
}
