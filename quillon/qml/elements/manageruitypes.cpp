#include "manageruitypes.h"

#include "qml/elements/buttonhoverguard.h"

#include <QtQml/qqml.h>

void registerManagerUiTypes()
{
    qmlRegisterType<ButtonHoverGuard>("Sablonet.Ui", 1, 0, "ButtonHoverGuard");
}
