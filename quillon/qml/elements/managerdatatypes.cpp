#include "managerdatatypes.h"

#include "database/case.h"
#include "database/evidence.h"
#include "session/acquisition.h"
#include "session/fileinfo.h"
#include "session/hashinfo.h"

#include <QtQml/qqml.h>

void registerManagerDataTypes()
{
    qmlRegisterType<Acquisition>("Quillon.Acquisition", 1, 0, "Acquisition");
    qmlRegisterType<Case>("Quillon.Case", 1, 0, "Case");
    qmlRegisterUncreatableType<Evidence>("Quillon.Evidence", 1, 0, "Evidence",
                                         QStringLiteral("Evidence is made by its acquisition"));
    qmlRegisterType<FileInfo>("Quillon.FileInfo", 1, 0, "FileInfo");
    qmlRegisterType<HashInfo>("Quillon.HashInfo", 1, 0, "HashInfo");
    qRegisterMetaType<HashInfo *>("HashInfo*");
    qRegisterMetaType<FileInfo *>("FileInfo*");
    qRegisterMetaType<Case *>("Case*");
    qRegisterMetaType<Evidence *>("Evidence*");
    qRegisterMetaType<Acquisition *>("Acquisition*");
}
