// Page sources: the evidence copy of a capture and the background copy of
// every page loaded while idle.
#include "controller/enginecallbacks.h"
#include "controller/quillon.h"

#include <QDebug>

void onPageSource(const QString &source, const bool &autoscroll, const bool &evidence,
                  const bool &fullPage, QObject *context)
{
    qDebug() << "savePageSourceCallback savePageSource" << fullPage;
    Quillon *controller = qobject_cast<Quillon *>(context);
    if (!controller) {
        qCritical() << "savePageSourceCallback received an invalid Quillon object";
        return;
    }
    if (controller->savePageSource(source, autoscroll, evidence, fullPage))
        return;
    qCritical() << "savePageSourceCallback failed to persist the page source";
    if (evidence)
        controller->cancelCapture();
}

bool Quillon::savePageSource(const QString &, const bool &, const bool &, const bool &)
{
    return false;
}
