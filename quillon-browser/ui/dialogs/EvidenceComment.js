.pragma library

// The evidence comment as it is stored: undefined and null are empty, each run
// of line breaks one blank, at most maximumLength code units, and the cut
// never keeps half of a surrogate pair, which would be stored as a
// replacement character.
function clean(value, maximumLength) {
    const text = value === undefined || value === null ? "" : String(value)
    let cleaned = text.replace(/[\r\n]+/g, " ").slice(0, maximumLength)
    const last = cleaned.charCodeAt(cleaned.length - 1)
    if (last >= 0xD800 && last <= 0xDBFF)
        cleaned = cleaned.slice(0, -1)
    return cleaned
}
