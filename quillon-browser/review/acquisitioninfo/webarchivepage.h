#pragma once

#include "webarchivecapture.h"

#include <QList>
#include <QString>

// What one parsed archive answer yields.
struct WebArchivePage
{
    QList<WebArchiveCapture> captures;
    // The Wayback Machine's cursor for the next page.
    QString resumeKey;
    // The Portuguese archive's proposed next-page address, trimmed.
    QString nextPage;
};
