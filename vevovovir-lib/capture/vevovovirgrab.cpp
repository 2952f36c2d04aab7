#include "capture/vevovovir.h"

QImage Vevovovir::getScreenShot(QQuickItem *, const bool &)
{
    return QImage();
}

void Vevovovir::isLoading(const int &)
{
}

QImage Vevovovir::getElementScreenShot()
{
    return QImage();
}

bool Vevovovir::acceptScreenshot(const QImage &, quint64)
{
    return false;
}

void Vevovovir::scheduleShotLoading(int, std::function<void()>)
{
}

void Vevovovir::isLoading()
{
}

void Vevovovir::onCheckLoading()
{
}

void Vevovovir::onRestoreShotPosition()
{
}
