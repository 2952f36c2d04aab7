#pragma once

#include "vevovovirlib_global.h"

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>

// One load of a profile page in the scraper's hidden web view. It ends exactly
// once, through finish(), with a result, a reason word and the time it took;
// the scraper's handlers read and set its flags. A child of the scraper; GUI
// thread only, so the flags need no lock.
class VEVOVOVIRLIB_EXPORT HiddenScraperRequest : public QObject
{
public:
    enum Result { Ready = 0, Unavailable = 1, Cancelled = 2 };

    using FinishHandler =
        std::function<void(Result result, const QString &reason, qint64 elapsedMs)>;

    // Starts the elapsed time and the time-out, which ends the request with
    // "timeout" unless the parser runs.
    HiddenScraperRequest(FinishHandler handler, QObject *parent);
    ~HiddenScraperRequest() override;

    // The single way the request ends; later calls do nothing.
    void finish(Result result, const QString &reason);

    FinishHandler onFinished;
    QTimer timeoutTimer;
    QElapsedTimer elapsed;
    int timeoutMs = 300000;
    bool finished = false;
    // While set nothing else ends the request: the parser is writing files.
    bool parsing = false;
    bool cancelled = false;
};
