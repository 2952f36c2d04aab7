#pragma once

#include <QString>

// Branding of one kind of report: when enabled, non-empty values replace the
// default logo, the application title and the web address of the header band.
struct ReportCustomization
{
    bool enabled = false;
    QString logo; // Base64 text of an image
    QString title;
    QString subtitle;
};
