import QtQuick
import QtTest
import ThemeTesting

// The evidence review and summary preview models as the review's screens read
// them: rows and file rows as JavaScript objects whose sizes are numbers and
// whose flags are booleans, a preview map of three keys, and the preview's
// properties after a load.
Item {
    width: 400
    height: 300

    ThemeCase {
        name: "ReviewFileModels"

        function fileNamed(name) {
            const files = evidenceReviewModel.files
            for (let i = 0; i < files.length; ++i) {
                if (files[i].name === name)
                    return files[i]
            }
            return null
        }

        function test_1_evidenceRows() {
            const rows = evidenceReviewModel.evidences
            compare(rows.length, 1)
            compare(rows[0].uid, reviewFiles.evidenceId)
            compare(rows[0].comment, "checked")
            compare(typeof rows[0].commentAvailable, "boolean")
            verify(rows[0].commentAvailable)
        }

        function test_2_fileRows() {
            evidenceReviewModel.selectEvidence(reviewFiles.evidenceId)
            verify(evidenceReviewModel.loading)
            tryVerify(() => !evidenceReviewModel.loading, 10000)
            compare(evidenceReviewModel.lastError, "")
            const notes = fileNamed(reviewFiles.evidenceId + "-notes.txt")
            verify(notes)
            compare(notes.displayName, "notes.txt")
            compare(typeof notes.sizeBytes, "number")
            compare(notes.sizeBytes, 5)
            compare(typeof notes.available, "boolean")
            verify(notes.available)
            compare(notes.kind, "text")
            const missing = fileNamed("missing.png")
            verify(missing)
            compare(typeof missing.available, "boolean")
            verify(!missing.available)
            compare(missing.sizeBytes, 0)
            compare(missing.url, "")
            const preview = evidenceReviewModel.readTextPreview(reviewFiles.text)
            compare(Object.keys(preview).sort(), ["error", "text", "truncated"])
            compare(preview.text, "noted")
            compare(typeof preview.truncated, "boolean")
        }

        function test_3_summaryPreview() {
            summaryTextPreviewModel.load(reviewFiles.download)
            compare(summaryTextPreviewModel.path, reviewFiles.download)
            verify(summaryTextPreviewModel.loading)
            tryVerify(() => !summaryTextPreviewModel.loading, 10000)
            compare(summaryTextPreviewModel.error, "")
            verify(!summaryTextPreviewModel.textPreview)
            verify(summaryTextPreviewModel.previewUrl.startsWith("file:///"))
            summaryTextPreviewModel.load(reviewFiles.text)
            tryVerify(() => !summaryTextPreviewModel.loading, 10000)
            verify(summaryTextPreviewModel.textPreview)
            compare(summaryTextPreviewModel.text, "noted")
            compare(typeof summaryTextPreviewModel.truncated, "boolean")
            summaryTextPreviewModel.clear()
            compare(summaryTextPreviewModel.path, "")
        }
    }
}
