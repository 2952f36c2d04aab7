#pragma once

#include <QtGlobal>

#include <tuple>

// The three numbers that tie an exchange without capture id to its bodies.
struct PendingKey
{
    qint32 requestId = 0;
    qint64 requestTime = 0;
    qint64 responseTime = 0;

    bool operator<(const PendingKey &other) const
    {
        return std::tie(requestId, requestTime, responseTime)
               < std::tie(other.requestId, other.requestTime, other.responseTime);
    }
};
