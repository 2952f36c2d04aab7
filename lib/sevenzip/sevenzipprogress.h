#pragma once

#include "norvalib_global.h"

#include <QByteArray>

#include <functional>

// Turns the percent indicator that 7-Zip writes with "-bsp1" into calls of a
// progress callback: whole percentages capped at 100, each reported only when
// it differs from the previous one. The callback returns false to cancel.
class NORVALIB_EXPORT SevenZipProgress
{
public:
    using Callback = std::function<bool(quint64)>;

    explicit SevenZipProgress(Callback callback);

    // Consumes the next piece of the progress stream; a fragment may be split
    // across pieces. False once the callback has asked to cancel.
    bool feed(const QByteArray &chunk);

private:
    bool report(const QByteArray &fragment);

    Callback m_callback;
    QByteArray m_pending;
    int m_lastPercent = -1;
    bool m_cancelled = false;
};
