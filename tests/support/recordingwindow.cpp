/*
 * Puts a small QML window in place of the program's main window and reads back what the controller
 * called on it. install() writes the document to a temporary folder and maps the original URL to
 * it, the window appends each call to its calls property, and the static functions read or empty
 * that property.
 */
#include "recordingwindow.h"

#include "testfiles.h"

#include <QQuickWindow>
#include <QUrl>
#include <QVariantList>

namespace {

// concat assigns a new array instead of pushing in place, which would not signal a change of the
// property.
const QByteArray Document = R"(
import QtQuick
Window {
    width: 640; height: 400
    visible: true
    property var calls: []
    function record(entry) { calls = calls.concat([entry]) }
    function openSpinner() { record("openSpinner: " + controller.status) }
    function closeSpinner() { record("closeSpinner") }
    function disableSpinnerCancel() { record("disableSpinnerCancel") }
    function askOpenPassword() { record("askOpenPassword") }
    function askEvidenceDownloadPassword(destination, evidenceId) { record("askEvidenceDownloadPassword: " + destination + " " + evidenceId) }
    function showMessage(title, text) { record("showMessage: " + title + ": " + text) }
    function showAcquisitionWarnings(title, text) { record("warnings: " + title + ": " + text) }
    function showReview(caseId, acquisitionId) { record("showReview: " + caseId + " " + acquisitionId) }
    function askDownloadPassword(folder) { record("askDownloadPassword: " + folder) }
    Component.onCompleted: controller.setWindow(this)
}
)";

} // namespace

bool RecordingWindow::install(CaseManagerHarness::Options &options)
{
    const QString path = m_folder.filePath(QStringLiteral("RecordingWindow.qml"));
    if (!m_folder.isValid() || !putFile(path, Document))
        return false;
    // The document lies in this object's temporary folder, so the object must live until the
    // engine has loaded it.
    options.documents.insert(QUrl(QStringLiteral("qrc:/Welcome.qml")), QUrl::fromLocalFile(path));
    return true;
}

QStringList RecordingWindow::calls(const CaseManagerHarness &harness)
{
    return harness.mainWindow()->property("calls").toStringList();
}

void RecordingWindow::clear(const CaseManagerHarness &harness)
{
    harness.mainWindow()->setProperty("calls", QVariantList());
}
