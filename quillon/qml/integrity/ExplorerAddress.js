.pragma library

// A receipt file travels with imported cases: only a web address may be
// opened as an explorer page, anything else stays text. A user name before
// the host could pass one host off as another.
function isWebAddress(address) {
    const text = String(address === undefined || address === null ? "" : address).trim()
    const authority = /^https?:\/\/([^\s\/?#\\]*)/i.exec(text)
    return authority !== null && /^[^@:]+(:\d*)?$/.test(authority[1])
}

// The transaction's page: the explorer address followed by its id.
function transactionPage(transaction) {
    if (!transaction)
        return ""
    return String(transaction.url || "") + String(transaction.id || "")
}
