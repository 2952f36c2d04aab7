// The evidence browser's reading of the model's rows: their fields as text, a file's key and
// type, lookups by identity, the sort and the preferred file. Plain functions of a library of
// their own: run once per row over thousands of files, a call into the panel's own functions
// costs many times the work it does.
.pragma library

// The model's list as a script array, each row made a script object once. Read by position,
// which takes half the time of the list's iterator.
function scriptRows(list) {
    const count = list.length
    const rows = new Array(count)
    for (let i = 0; i < count; ++i)
        rows[i] = list[i]
    return rows
}

function field(row, name) {
    if (row === undefined || row === null)
        return ""
    const value = row[name]
    return value === undefined || value === null ? "" : String(value)
}

function fileDisplayName(file) {
    const shown = field(file, "displayName")
    return shown !== "" ? shown : field(file, "name")
}

const keyFields = ["relativePath", "path", "url", "name"]

function fileKey(file) {
    for (let i = 0; i < keyFields.length; ++i) {
        const key = field(file, keyFields[i])
        if (key !== "")
            return key
    }
    return ""
}

// The extension after the last dot; a name without one, or ending in one, shows its kind.
function fileType(file) {
    const name = field(file, "name")
    const dot = name.lastIndexOf(".")
    if (dot >= 0 && dot < name.length - 1)
        return name.substring(dot + 1).toUpperCase()
    return field(file, "kind").toUpperCase()
}

function evidenceKey(row) {
    return field(row, "uid")
}

// The first position whose identity is key; -1 for an empty key or none.
function positionOf(rows, key, identity) {
    if (key === "")
        return -1
    for (let i = 0; i < rows.length; ++i) {
        if (identity(rows[i]) === key)
            return i
    }
    return -1
}

function knownSize(row) {
    if (!row || row.available === false)
        return false
    const size = row.sizeBytes
    return typeof size === "number" && isFinite(size) && size >= 0
}

function sortText(row, column, evidence) {
    if (!evidence && column === "type")
        return fileType(row)
    if (!evidence && column === "name")
        return fileDisplayName(row)
    return field(row, column)
}

// Each row's text or size is taken once; ties keep the model's order in both directions, and
// a size only one side knows puts that side first whichever way the list runs.
function sortedRows(rows, column, ascending, evidence) {
    if (column === "")
        return rows
    const bySize = !evidence && column === "sizeBytes"
    const entries = new Array(rows.length)
    for (let i = 0; i < rows.length; ++i) {
        const row = rows[i]
        const known = bySize && knownSize(row)
        entries[i] = { row: row, position: i, known: known, size: known ? row.sizeBytes : 0,
                       text: bySize ? "" : sortText(row, column, evidence).toLowerCase() }
    }
    entries.sort((left, right) => {
        let order = 0
        if (bySize) {
            if (left.known !== right.known)
                return left.known ? -1 : 1
            order = left.size < right.size ? -1 : left.size > right.size ? 1 : 0
        } else {
            order = left.text.localeCompare(right.text)
        }
        if (order !== 0)
            return ascending ? order : -order
        return left.position - right.position
    })
    return entries.map(entry => entry.row)
}

// Images and videos first, then PDFs, then text, then the rest; an unavailable file only when
// none is available. Among equals the first shown.
function preferredPosition(rows) {
    let best = 100
    let chosen = -1
    for (let i = 0; i < rows.length; ++i) {
        const kind = field(rows[i], "kind").toLowerCase()
        let value = kind === "image" || kind === "video" ? 0
                  : kind === "pdf" ? 1
                  : kind === "text" ? 2 : 3
        if (rows[i] && rows[i].available === false)
            value += 10
        if (value < best) {
            best = value
            chosen = i
        }
    }
    return chosen
}
