#pragma once

#include "vevovovirlib_global.h"

#include <QObject>
#include <QString>
#include <QVariant>

#include <functional>

class Vevovovir;

// The page's way back to the engine: registered on the engine's web channel as
// "vevovovir" (script world 42). The method names and argument orders are the
// page protocol. Each call is handed to the engine a little later from a timer
// whose context is this object, and, where marked, only while the capture that
// asked for it is still the current one. The engine is the parent.
class VEVOVOVIRLIB_EXPORT JSInterface : public QObject
{
    Q_OBJECT

public:
    explicit JSInterface(Vevovovir *engine);

    // The numbers of the scroll reports arrive as the page sent them: a report
    // that holds no finite numbers is refused instead of read as zeros.
    Q_INVOKABLE void setScrollAndHeight(QVariant scrollY, QVariant scrollHeight);
    Q_INVOKABLE int ping();
    Q_INVOKABLE int saveSource(QString str, bool pageShot, bool isEvidence);
    Q_INVOKABLE void isLoading(int result);
    Q_INVOKABLE void expand(int result);
    Q_INVOKABLE void initScrollDiv(int scrollTop, int scrollHeight, int clientHeight,
                                   int scrollWidth, int clientWidth, QString innerHTML);
    Q_INVOKABLE void scrollDiv(bool first, bool recursive, QVariant scrollTop,
                               QVariant scrollHeight, QVariant clientHeight, QString innerHTML);
    Q_INVOKABLE void gotDirectionScrollDiv(bool isNegative, int scrollTop, int scrollHeight,
                                           int clientHeight, QString innerHTM);
    Q_INVOKABLE void clickDownload();
    Q_INVOKABLE void endDownload(int idx, bool clicked);

private:
    Vevovovir *engine() const;
    // Runs call after ms unless the engine's capture epoch changed meanwhile.
    void deliverInEpoch(int ms, std::function<void(Vevovovir *)> call);
    void deliver(int ms, std::function<void(Vevovovir *)> call);
    // Ends the engine's wait as failed, in the capture of the call.
    void failWait(const char *report);
};
