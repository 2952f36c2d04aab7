#include "zipcentraldirectory.h"

bool readZipCentralDirectory(const QByteArray &archive, const ZipExtractionPolicy &policy,
                             QMap<QString, quint32> *entries)
{
    Q_UNUSED(archive)
    Q_UNUSED(policy)
    entries->clear();
    return false;
}
