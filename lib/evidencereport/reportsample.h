#pragma once

#include "norvalib_global.h"

#include <QString>

class CheckedSaveFile;
class Report;
struct ReportCustomization;

// One-page samples of the first page of a report kind (header band and footer,
// nothing below), so the investigator sees the branding before any real
// report exists. The target is replaced only by a complete file.
class NORVALIB_EXPORT ReportSample
{
public:
    static constexpr int AcquisitionCategory = 0;
    static constexpr int EvidenceCategory = 1;

    ReportSample() = delete;

    // False for an empty path, a category other than 0 and 1, or any failure
    // to draw or commit; an earlier file at path then stays as it was.
    static bool createCustomizationSample(Report &report, const QString &path,
                                          const int category,
                                          const ReportCustomization &customization);
    // The acquisition sample with the enabled customisation {logo, title, subtitle}.
    static bool createSample(Report &report, const QString &path, const QString &logo,
                             const QString &title, const QString &subtitle);

private:
    static bool evidenceSample(Report &report, CheckedSaveFile *file,
                               const ReportCustomization &customization);
    static bool acquisitionSample(Report &report, CheckedSaveFile *file,
                                  const ReportCustomization &customization);
};
