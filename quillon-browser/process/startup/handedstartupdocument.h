#pragma once

#include <QJsonDocument>
#include <QProcessEnvironment>
#include <QString>

// The start-up configuration document the case manager hands over instead of
// the browser fetching its own: a file named by SABLONET_STARTUP_DOCUMENT,
// and the manager's mode in SABLONET_ONLINE ("1" online, anything else
// offline). Started without that variable (by hand, or by a test) the browser
// fetches the document itself, as a deployment serves it.
struct HandedStartupDocument
{
    static constexpr char DocumentVariable[] = "SABLONET_STARTUP_DOCUMENT";
    static constexpr char OnlineVariable[] = "SABLONET_ONLINE";

    // The file read and judged as a fetched document is: at most the fetch's
    // size limit, one JSON object.
    static HandedStartupDocument read(const QProcessEnvironment &environment);

    bool handed = false;
    bool online = false;
    QJsonDocument document; // an object when error is empty
    QString error;          // why the handed file is no start-up document

    // Offline nothing asks the deployment's services; without a hand-off the
    // browser keeps fetching its own document and sending telemetry.
    bool allowsRequests() const { return !handed || online; }
};
