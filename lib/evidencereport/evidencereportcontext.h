#pragma once

#include <QImage>
#include <QString>

// Evidence details a caller still holds right after a capture; they take the
// place of what the local evidence report would read from the database.
struct EvidenceReportContext
{
    QString evidenceId;
    QString title;
    QString url;
    QString userAgent;
    QImage image;
};
