.pragma library

// A receipt file travels with imported cases: only a web address may be
// opened as an explorer page, anything else stays text.
function isWebAddress(address) {
    const text = String(address === undefined || address === null ? "" : address).trim()
    return /^https?:\/\/[^\s\/?#]+/i.test(text)
}

// The transaction's page: the explorer address followed by its id.
function transactionPage(transaction) {
    if (!transaction)
        return ""
    return String(transaction.url || "") + String(transaction.id || "")
}
