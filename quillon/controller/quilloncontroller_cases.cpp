#include "controller/quilloncontroller.h"

void QuillonController::addCase(QVariant object)
{
    Q_UNUSED(object)
    notAvailableYet("addCase");
}

void QuillonController::updateCase()
{
    notAvailableYet("updateCase");
}
