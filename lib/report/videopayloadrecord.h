#pragma once

#include <QString>

// One payload file stored as part of an evidence.
struct VideoPayloadRecord
{
    QString fileName;
    QString filePath;
    QString sha256;
    QString url;
};
