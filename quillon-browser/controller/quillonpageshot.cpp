// Page shots: the engine's scrolled page shot and the printed A4 PDF of each view.
#include "controller/quillon.h"

#include <QQuickItem>

void Quillon::pageshot(QVariant, QVariant, QVariant, int, bool) {}

void Quillon::runPageshot(QPointer<QQuickWebEngineView>, QPointer<QQuickWebEngineView>,
                          QPointer<QQuickItem>, int)
{
}
