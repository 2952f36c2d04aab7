#pragma once

#include "norvalib_global.h"

#include <QByteArray>

#include <functional>

// Turns the percent indicator that 7-Zip writes with "-bsp1" into calls of a
// progress callback: whole percentages capped at 100, each reported only when
// it is above the previous one, so callers see a rising sequence. The
// callback returns false to cancel.
class NORVALIB_EXPORT SevenZipProgress
{
public:
    using Callback = std::function<bool(quint64)>;

    explicit SevenZipProgress(Callback callback);

    // Consumes the next chunk of the progress stream; a fragment may be split
    // across chunks. False once the callback has asked to cancel.
    bool feed(const QByteArray &chunk);

    // The work is complete: reports 100 unless it was the last report. 7-Zip
    // rarely prints it, as it redraws the indicator only a few times a second.
    bool finish();

private:
    bool report(const QByteArray &fragment);
    bool reportPercent(int percent);

    Callback m_callback;
    QByteArray m_pending;
    int m_lastPercent = -1;
    bool m_cancelled = false;
};
