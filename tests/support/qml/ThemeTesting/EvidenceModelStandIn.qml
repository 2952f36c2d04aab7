// The members of the review's evidence model that its screens read, with the model's own
// order of changes at a selection, but whose file lists arrive only when a case publishes
// them: a scan ending while a tab is hidden, a reload or a refusal then happen exactly when
// the case says.
import QtQuick

QtObject {
    id: standIn

    property var evidences: []
    property var files: []
    property string selectedEvidenceId: ""
    property bool loading: false
    property string lastError: ""
    // Every identifier asked for, in order.
    property var selections: []
    // Asked for an identifier it lists, it answers as a model without its folder would.
    property bool refuse: false

    function lists(uid) {
        return evidences.some(row => row.uid === uid)
    }

    function selectEvidence(uid) {
        selections = selections.concat([uid])
        files = []
        selectedEvidenceId = lists(uid) ? uid : ""
        lastError = ""
        loading = false
        if (uid === "")
            return
        if (!lists(uid))
            lastError = "The selected evidence is not available."
        else if (refuse)
            lastError = "The unpacked acquisition folder is not available."
        else
            loading = true
    }

    // The end of the scan: the warning, then the rows, then loading false.
    function publish(rows, warning) {
        lastError = warning === undefined ? "" : warning
        files = rows
        loading = false
    }

    // A new evidence list, as a reload gives one: a selection it no longer lists is gone.
    function reload(rows) {
        evidences = rows
        if (!lists(selectedEvidenceId)) {
            files = []
            selectedEvidenceId = ""
        }
    }

    function reset() {
        evidences = []
        files = []
        selectedEvidenceId = ""
        loading = false
        lastError = ""
        selections = []
        refuse = false
    }
}
