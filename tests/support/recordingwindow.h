#pragma once

#include "casemanagerharness.h"

#include <QStringList>
#include <QTemporaryDir>

// The case manager's main window as far as the controller drives it, in
// place of the program's own: each function the controller calls is
// recorded ("openSpinner: " with the status shown, "closeSpinner",
// "disableSpinnerCancel", "askOpenPassword", "askEvidenceDownloadPassword: "
// destination " " evidence id,
// "showMessage: " title ": " text, "warnings: " title ": " text of the
// acquisition warnings, "showReview: " case id " " acquisition id,
// "askDownloadPassword: " folder).
class RecordingWindow
{
public:
    // Writes the document and names it in the harness's options; false when
    // it could not be written.
    bool install(CaseManagerHarness::Options &options);

    static QStringList calls(const CaseManagerHarness &harness);
    static void clear(const CaseManagerHarness &harness);

private:
    QTemporaryDir m_folder;
};
