#pragma once

#include "quicktestsetup.h"

#include <QQmlPropertyMap>

// The set-up of Qt Quick Test cases of documents that read the controller's values
// (quillon.isScreenshot, quillon.isBusy, quillon.loader and the view flags): a map under the
// name `quillon` holding those values, false or empty at the start, which the cases write.
class ControllerValuesSetUp : public QuickTestSetUp
{
public:
    ControllerValuesSetUp();

    void engineAvailable(QQmlEngine *engine) override;

private:
    QQmlPropertyMap m_quillon;
};
