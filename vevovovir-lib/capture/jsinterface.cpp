/*
 * Receives the page's calls and passes them on to the engine from single-shot timers, so the
 * engine does not act inside the page's call. Reports that belong to a capture go through an epoch
 * check and are dropped if another capture has begun by the time the timer fires; download reports
 * are delivered regardless. Scroll reports also drive the engine's wait: a good one ends it, a
 * malformed one ends it as failed.
 */
#include "capture/jsinterface.h"

#include "capture/jswaiter.h"
#include "capture/vevovovir.h"

#include <QDebug>
#include <QPointer>
#include <QTimer>

#include <cmath>
#include <limits>

namespace {

// A number the page sent (JSON numbers only: text, null, objects are refused).
bool readNumber(const QVariant &value, double *number)
{
    const int type = value.typeId();
    if (type != QMetaType::Double && type != QMetaType::Int && type != QMetaType::LongLong
        && type != QMetaType::UInt && type != QMetaType::ULongLong)
        return false;
    *number = value.toDouble();
    return std::isfinite(*number);
}

bool readInt(const QVariant &value, int *number)
{
    double real = 0;
    // The range is checked before the cast, as converting a double that does not fit an int is
    // undefined. 3000000000 is refused, while 120.8 is accepted and cut to 120.
    if (!readNumber(value, &real) || real < std::numeric_limits<int>::min()
        || real > std::numeric_limits<int>::max())
        return false;
    *number = int(real);
    return true;
}

} // namespace

JSInterface::JSInterface(Vevovovir *engine)
    : QObject(engine)
{
}

Vevovovir *JSInterface::engine() const
{
    // The cast is unchecked and relies on the constructor having made the engine the parent; this
    // object must not be given another one.
    return static_cast<Vevovovir *>(parent());
}

void JSInterface::deliverInEpoch(int ms, std::function<void(Vevovovir *)> call)
{
    // The epoch is read now and compared when the timer fires. A report sent in epoch 4 is dropped
    // if the engine has reached 5 by then. With this object as context, the timer is also void
    // once the object is destroyed.
    const quint64 epoch = engine()->captureEpoch();
    QTimer::singleShot(ms, this, [this, epoch, call = std::move(call)] {
        Vevovovir *vevovovir = engine();
        if (vevovovir->captureEpoch() == epoch)
            call(vevovovir);
    });
}

void JSInterface::deliver(int ms, std::function<void(Vevovovir *)> call)
{
    // No epoch check: the call reaches the engine even when the capture has changed in the
    // meantime.
    QTimer::singleShot(ms, this, [this, call = std::move(call)] { call(engine()); });
}

void JSInterface::failWait(const char *report)
{
    qWarning() << "JSInterface malformed report" << report;
    // The result is marked as failed before the wait ends, so whoever resumes from it already sees
    // ok as false.
    deliverInEpoch(100, [](Vevovovir *vevovovir) {
        vevovovir->_jsWaiter->ok = false;
        vevovovir->_jsWaiter->end();
    });
}

void JSInterface::setScrollAndHeight(QVariant scrollYValue, QVariant scrollHeightValue)
{
    // A report without two finite numbers is no measure: the waiting step sees
    // a failed wait at once instead of taking a made-up position of 0.
    double scrollY = 0;
    double scrollHeight = 0;
    if (!readNumber(scrollYValue, &scrollY) || !readNumber(scrollHeightValue, &scrollHeight)
        || scrollHeight < 0) {
        failWait("setScrollAndHeight");
        return;
    }
    Vevovovir *vevovovir = engine();
    // Stored at once, 100 ms before the wait ends, so the resumed step finds the new position and
    // height.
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
    // A delay of 0 still waits for the event loop, so the page gets its answer before the source
    // is saved. The returned 1 therefore says nothing about whether saving worked.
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
    // The values are captured by copy, since the arguments are gone when the timer fires.
    deliverInEpoch(1000, [=](Vevovovir *vevovovir) {
        vevovovir->initScrollDiv(scrollTop, scrollHeight, clientHeight, scrollWidth,
                                 clientWidth, innerHTML);
    });
}

void JSInterface::scrollDiv(bool first, bool recursive, QVariant scrollTopValue,
                            QVariant scrollHeightValue, QVariant clientHeightValue,
                            QString innerHTML)
{
    qDebug() << "jsinterface scrolldiv";
    int scrollTop = 0;
    int scrollHeight = 0;
    int clientHeight = 0;
    // One unusable number rejects the whole report before anything is scheduled, so a failed wait
    // is not followed by a scrollDiv() step.
    if (!readInt(scrollTopValue, &scrollTop) || !readInt(scrollHeightValue, &scrollHeight)
        || !readInt(clientHeightValue, &clientHeight)) {
        failWait("scrollDiv");
        return;
    }
    deliverInEpoch(100, [](Vevovovir *vevovovir) {
        qDebug() << "JSInterface::setScrollAndHeight scrollDiv";
        vevovovir->endWait();
    });
    // Fires about 900 ms after the wait has ended, so the engine leaves the wait before it handles
    // the new position. The epoch is checked again here: a capture change between the two timers
    // drops just this step.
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
    // LeftDownloads() is read when the timer fires, so downloads finishing within those 100 ms are
    // taken into account.
    deliver(100, [](Vevovovir *vevovovir) {
        vevovovir->downlaoded(vevovovir->LeftDownloads(), true);
    });
}

void JSInterface::endDownload(int idx, bool clicked)
{
    qDebug() << "endDownload " << idx;
    // Hands on the page's own index and clicked flag, unlike clickDownload(), which takes the
    // index from the engine and reports true.
    deliver(100, [idx, clicked](Vevovovir *vevovovir) { vevovovir->downlaoded(idx, clicked); });
}
