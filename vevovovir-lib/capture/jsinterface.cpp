#include "capture/jsinterface.h"

#include "capture/jswaiter.h"
#include "capture/vevovovir.h"

#include <QDebug>
#include <QPointer>
#include <QTimer>

#include <cmath>

JSInterface::JSInterface(Vevovovir *engine)
    : QObject(engine)
{
}

Vevovovir *JSInterface::engine() const
{
    return static_cast<Vevovovir *>(parent());
}

void JSInterface::deliverInEpoch(int ms, std::function<void(Vevovovir *)> call)
{
    const quint64 epoch = engine()->captureEpoch();
    QTimer::singleShot(ms, this, [this, epoch, call = std::move(call)] {
        Vevovovir *vevovovir = engine();
        if (vevovovir->captureEpoch() == epoch)
            call(vevovovir);
    });
}

void JSInterface::deliver(int ms, std::function<void(Vevovovir *)> call)
{
    QTimer::singleShot(ms, this, [this, call = std::move(call)] { call(engine()); });
}

void JSInterface::setScrollAndHeight(double scrollY, double scrollHeight)
{
    // A report the channel could not turn into two finite numbers (a string, a
    // missing argument, NaN) is no measure: the waiting step sees a failed wait
    // at once instead of taking a made-up position or waiting out its bound.
    if (!std::isfinite(scrollY) || !std::isfinite(scrollHeight) || scrollHeight < 0) {
        qWarning() << "JSInterface::setScrollAndHeight malformed report" << scrollY
                   << scrollHeight;
        deliverInEpoch(100, [](Vevovovir *vevovovir) {
            vevovovir->_jsWaiter->ok = false;
            vevovovir->_jsWaiter->end();
        });
        return;
    }
    Vevovovir *vevovovir = engine();
    vevovovir->_scrollPositionY = scrollY;
    vevovovir->_scrollHeight = scrollHeight;
    deliverInEpoch(100, [](Vevovovir *vevovovir) {
        qDebug() << "JSInterface::setScrollAndHeight emdwait";
        vevovovir->endWait();
    });
}

int JSInterface::ping()
{
    return 69;
}

int JSInterface::saveSource(QString str, bool pageShot, bool isEvidence)
{
    qDebug() << "JSInterface::saveSource len " << str.length();
    QPointer<Vevovovir> guarded(engine());
    const quint64 epoch = guarded->captureEpoch();
    QTimer::singleShot(0, this, [guarded, epoch, str, pageShot, isEvidence] {
        if (guarded && guarded->captureEpoch() == epoch)
            guarded->savePageSource(str, pageShot, isEvidence, false);
    });
    return 1;
}

void JSInterface::isLoading(int result)
{
    deliverInEpoch(100, [result](Vevovovir *vevovovir) { vevovovir->isLoading(result); });
}

void JSInterface::expand(int result)
{
    qDebug() << "expand::result " << result;
    deliverInEpoch(100, [result](Vevovovir *vevovovir) { vevovovir->expand(result); });
}

void JSInterface::initScrollDiv(int scrollTop, int scrollHeight, int clientHeight,
                                int scrollWidth, int clientWidth, QString innerHTML)
{
    qDebug() << "JSInterface::initScrollDiv " << scrollTop << scrollHeight << clientHeight;
    deliverInEpoch(1000, [=](Vevovovir *vevovovir) {
        vevovovir->initScrollDiv(scrollTop, scrollHeight, clientHeight, scrollWidth,
                                 clientWidth, innerHTML);
    });
}

void JSInterface::scrollDiv(bool first, bool recursive, int scrollTop, int scrollHeight,
                            int clientHeight, QString innerHTML)
{
    qDebug() << "jsinterface scrolldiv";
    deliverInEpoch(100, [](Vevovovir *vevovovir) {
        qDebug() << "JSInterface::setScrollAndHeight scrollDiv";
        vevovovir->endWait();
    });
    deliverInEpoch(1000, [=](Vevovovir *vevovovir) {
        vevovovir->scrollDiv(first, recursive, scrollTop, scrollHeight, clientHeight,
                             innerHTML);
    });
    qInfo() << "jsinterface scrolldiv exit";
}

void JSInterface::gotDirectionScrollDiv(bool isNegative, int scrollTop, int scrollHeight,
                                        int clientHeight, QString innerHTM)
{
    qDebug() << "JSInterface::gotDirectionScrollDiv";
    deliverInEpoch(100, [=](Vevovovir *vevovovir) {
        vevovovir->gotDirectionScrollDiv(isNegative, scrollTop, scrollHeight, clientHeight,
                                         innerHTM);
    });
}

void JSInterface::clickDownload()
{
    qDebug() << "JSInterface clickDownload ";
    deliver(100, [](Vevovovir *vevovovir) {
        vevovovir->downlaoded(vevovovir->LeftDownloads(), true);
    });
}

void JSInterface::endDownload(int idx, bool clicked)
{
    qDebug() << "endDownload " << idx;
    deliver(100, [idx, clicked](Vevovovir *vevovovir) { vevovovir->downlaoded(idx, clicked); });
}
