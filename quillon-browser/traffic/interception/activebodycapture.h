#pragma once

#include "database/bodystore/requestresponsebodystore.h"

#include <QByteArray>
#include <QString>
#include <QUrl>

// One body capture in progress, kept in the capture state under its capture key
// from its start to its end.
struct ActiveBodyCapture
{
    RequestResponseBodyStore::BodyKey key;
    QUrl url;
    qint64 requestId = 0;
    qint64 requestSendTime = 0;
    qint64 responseHeadersTime = 0;
    qint64 receivedSize = -1; // the response body as received; -1 unknown
    bool decoded = false;     // the engine removed the response's content coding
    QString delivery;
    bool storageOpen = false;
    bool failed = false;
    QString error; // the first failure's message
    qint64 committedSize = 0;
    // Not yet begun in the store: the body's one chunk is held for a group commit.
    bool deferred = false;
    QByteArray held;
};
