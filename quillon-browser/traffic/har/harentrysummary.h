#pragma once

#include <QString>
#include <QtGlobal>

// A number of a HAR entry as the streaming reader found it: whether the key
// occurred, whether its value was a signed 64-bit integer (also when written
// as a decimal string), and that integer.
struct HarNumberField
{
    bool present = false;
    bool integer = false;
    qint64 value = 0;
};

// What the review keeps of one HAR entry, every value capped: the request
// list is built from these without a document tree.
struct HarEntrySummary
{
    int index = -1; // position in "entries"
    QString method;
    QString url;
    QString statusText;
    QString mimeType;
    QString startedDateTime;
    QString requestHeadersText;
    QString responseHeadersText;
    QString captureState;
    QString truncationReason;
    QString encoding;
    HarNumberField status;
    HarNumberField capturedSize;
    HarNumberField size;
    HarNumberField bodySize;
    HarNumberField omittedBytes;
    double time = -1;
    bool timePresent = false;
    // Timings in milliseconds; -1 until read.
    double blocked = -1;
    double dns = -1;
    double connect = -1;
    double send = -1;
    double wait = -1;
    double receive = -1;
    double ssl = -1;
    bool hasRequest = false;
    bool hasResponse = false;
    bool hasContent = false;
    bool hasText = false;
    bool truncatedFlag = false; // content "_truncated"
    bool incomplete = false;
    bool correlationAmbiguous = false;
    bool valueCut = false; // some value of this entry was shortened
};
