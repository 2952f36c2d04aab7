#pragma once

#include <QJsonDocument>
#include <QJsonObject>
#include <QString>

namespace StartupEndpointCheck {

// Outcome of one start-up check.
struct Result
{
    // The start-up configuration document as received; set as soon as it
    // parsed, even when a later step failed.
    QJsonDocument configuration;
    // The first IP service answer that was valid location data.
    QJsonObject location;
    // An IP service answered with valid location data.
    bool ok = false;
    // Empty on success, else the last failure.
    QString error;

    bool succeeded() const;
};

} // namespace StartupEndpointCheck
