#pragma once

#include "logcapture.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QList>

// The "browser_startup" records a capture holds, in the order written: each
// is one log line of compact JSON.
inline QList<QJsonObject> startupRecords(const LogCapture &capture)
{
    QList<QJsonObject> records;
    for (const QString &line : capture.messagesContaining(QStringLiteral("browser_startup"))) {
        const QJsonDocument document = QJsonDocument::fromJson(line.toUtf8());
        if (document.isObject())
            records.append(document.object());
    }
    return records;
}
