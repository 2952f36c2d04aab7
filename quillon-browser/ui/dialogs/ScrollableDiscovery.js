// The answers of the capture engine's scrollable-element scans, wrapped, checked and traced.
// Pages answer here, so nothing a page sends may make a function throw: what cannot be
// trusted turns into null. The functions keep nothing between calls.
.pragma library

// The sites whose modal dialogs become the scroll target; the engine's page script names the
// same two (norvaHostWithin in facebook-modal-context.js).
var modalDomains = ["facebook.com", "instagram.com"]

var countLimit = 1000000
var measureLimit = 10000000
var sampleLimit = 8
var sampleTags = ["DIV", "UL", "SECTION", "IFRAME", "OTHER"]

var rawReasons = ["no-viewport", "no-client-height", "no-overflow", "unsupported-overflow",
                  "unsupported-tag", "frame-access", "exception"]
var filterReasons = ["no-viewport", "disconnected", "hidden", "aria-hidden", "display",
                     "visibility", "opacity", "clipped", "offscreen", "occluded",
                     "frame-clipped", "frame-access", "changed-no-overflow",
                     "changed-overflow", "exception", "modal-context-changed"]

// Evaluated in the page after the scan, as the script's last expression: the scan's own
// globals are only read.
var answerWrapper = "(function() {\n"
    + "    var elements = typeof retDivs === 'undefined' ? undefined : retDivs;\n"
    + "    var collector = typeof getDivs === 'function' ? getDivs : null;\n"
    + "    var diagnostics = null;\n"
    + "    try { diagnostics = collector ? collector.diagnostics : null; }"
    + " catch (e) { diagnostics = null; }\n"
    + "    var context = { facebookModal: collector !== null"
    + " && collector.facebookModal === true };\n"
    + "    try {\n"
    + "        return JSON.stringify({ elements: elements, diagnostics: diagnostics,"
    + " context: context });\n"
    + "    } catch (e) {\n"
    + "        return JSON.stringify(elements);\n"
    + "    }\n"
    + "})();"

function script(source) {
    return source + "\n" + answerWrapper
}

function isObject(value) {
    return value !== null && typeof value === "object" && !Array.isArray(value)
}

function isFiniteNumber(value) {
    return typeof value === "number" && isFinite(value)
}

function parsed(response) {
    if (typeof response !== "string")
        return undefined
    try {
        return JSON.parse(response)
    } catch (e) {
        return undefined
    }
}

function validElement(element, position) {
    return isObject(element) && element.index === position
           && typeof element.className === "string"
           && isFiniteNumber(element.x) && isFiniteNumber(element.y)
           && isFiniteNumber(element.width) && isFiniteNumber(element.height)
           && element.width >= 0 && element.height >= 0
}

function decodedContext(value) {
    if (!isObject(value) || typeof value.facebookModal !== "boolean")
        return undefined
    return { facebookModal: value.facebookModal }
}

function decodeScanOf(value) {
    const bare = Array.isArray(value)
    if (!bare && !isObject(value))
        return null
    const elements = bare ? value : value.elements
    if (!Array.isArray(elements))
        return null
    for (let i = 0; i < elements.length; ++i) {
        if (!validElement(elements[i], i))
            return null
    }
    let context = null
    if (!bare && Object.prototype.hasOwnProperty.call(value, "context")) {
        context = decodedContext(value.context)
        if (context === undefined)
            return null
    }
    let diagnostics = null
    if (!bare) {
        try {
            diagnostics = sanitizeDiagnostics(value.diagnostics)
        } catch (e) {
            diagnostics = null
        }
    }
    return { elements: elements, diagnostics: diagnostics, context: context }
}

function decodeScan(response) {
    try {
        return decodeScanOf(parsed(response))
    } catch (e) {
        return null
    }
}

function decode(response) {
    const scan = decodeScan(response)
    return scan ? scan.elements : null
}

function reasons(phase) {
    return (phase === "raw" ? rawReasons : filterReasons).slice()
}

function countKeys(phase) {
    return phase === "raw" ? ["visited", "supported", "raw"] : ["input", "accepted"]
}

function metricKeys() {
    return ["rootScrollHeight", "rootClientHeight", "rootScrollTop", "viewportWidth",
            "viewportHeight", "innerViewportWidth", "innerViewportHeight"]
}

function sampleKeys() {
    return ["index", "scrollHeight", "clientHeight", "scrollTop", "x", "y", "width",
            "height", "ancestorDepth", "frameDepth"]
}

function signedMetric(key) {
    return key === "x" || key === "y" || key === "scrollTop" || key === "rootScrollTop"
}

function sampleCountKey(key) {
    return key === "index" || key === "ancestorDepth" || key === "frameDepth"
}

function boundedNumber(value, count, signed) {
    if (!isFiniteNumber(value))
        return undefined
    if (count)
        return Math.floor(Math.min(countLimit, Math.max(0, value)))
    return Math.min(measureLimit, Math.max(signed ? -measureLimit : 0, value))
}

function sanitizedSample(sample, phaseReasons) {
    if (!isObject(sample) || sampleTags.indexOf(sample.tag) < 0)
        return null
    if (sample.reason !== "accepted" && phaseReasons.indexOf(sample.reason) < 0)
        return null
    const clean = { tag: sample.tag, reason: sample.reason }
    for (const key of sampleKeys()) {
        const bounded = boundedNumber(sample[key], sampleCountKey(key), signedMetric(key))
        if (bounded !== undefined)
            clean[key] = bounded
    }
    return clean
}

// Copies the phase's counts bounded; false when one is missing or no number.
function copyCounts(from, keys, into) {
    for (const key of keys) {
        if (!Object.prototype.hasOwnProperty.call(from, key))
            continue
        const bounded = boundedNumber(from[key], true, false)
        if (bounded === undefined)
            return false
        into[key] = bounded
    }
    return true
}

function sanitizeDiagnostics(value) {
    if (!isObject(value) || value.version !== 1
            || (value.phase !== "raw" && value.phase !== "filter"))
        return null
    if (!isObject(value.counts) || !isObject(value.rejected) || !isObject(value.metrics)
            || !Array.isArray(value.samples))
        return null
    const phase = value.phase
    const clean = { version: 1, phase: phase, counts: {}, rejected: {}, metrics: {},
                    samples: [], dropped: 0 }
    const keys = countKeys(phase)
    if (!copyCounts(value.counts, keys, clean.counts)
            || Object.keys(clean.counts).length !== keys.length)
        return null
    let dropped = boundedNumber(value.dropped, true, false)
    if (dropped === undefined)
        return null
    const phaseReasons = reasons(phase)
    if (!copyCounts(value.rejected, phaseReasons, clean.rejected))
        return null
    for (const key of metricKeys()) {
        const bounded = boundedNumber(value.metrics[key], false, signedMetric(key))
        if (bounded !== undefined)
            clean.metrics[key] = bounded
    }
    dropped += Math.max(0, value.samples.length - sampleLimit)
    for (let i = 0; i < Math.min(sampleLimit, value.samples.length); ++i) {
        const sample = sanitizedSample(value.samples[i], phaseReasons)
        if (sample)
            clean.samples.push(sample)
        else
            ++dropped
    }
    clean.dropped = Math.min(countLimit, dropped)
    return clean
}

function rejectionField(reason) {
    return "reject" + String(reason).split("-").map(function(word) {
        return word.charAt(0).toUpperCase() + word.slice(1)
    }).join("")
}

function scanSummary(scan, phase, diagnostics) {
    const summary = {
        phase: phase,
        transportValid: scan !== null,
        diagnosticsValid: diagnostics !== null,
        empty: scan !== null && scan.elements.length === 0,
        elementCount: scan !== null ? Math.min(countLimit, scan.elements.length) : 0
    }
    if (scan !== null && scan.context && typeof scan.context.facebookModal === "boolean")
        summary.facebookModal = scan.context.facebookModal
    if (diagnostics === null)
        return summary
    for (const key of countKeys(phase))
        summary[key + "Count"] = diagnostics.counts[key]
    for (const metric in diagnostics.metrics)
        summary[metric] = diagnostics.metrics[metric]
    for (const reason in diagnostics.rejected)
        summary[rejectionField(reason)] = diagnostics.rejected[reason]
    summary.sampleCount = diagnostics.samples.length
    summary.samplesDropped = diagnostics.dropped
    return summary
}

function deliver(trace, stage, record) {
    try {
        trace(stage, record)
    } catch (e) {
        // A failing trace never changes what the scan's caller does.
    }
}

function traceScan(scan, phase, trace) {
    try {
        if (phase !== "raw" && phase !== "filter")
            return
        const decoded = isObject(scan) && Array.isArray(scan.elements) ? scan : null
        let diagnostics = decoded ? sanitizeDiagnostics(decoded.diagnostics) : null
        if (diagnostics !== null && diagnostics.phase !== phase)
            diagnostics = null
        deliver(trace, "scan-summary", scanSummary(decoded, phase, diagnostics))
        if (diagnostics === null)
            return
        for (const sample of diagnostics.samples) {
            const candidate = { phase: phase }
            for (const field in sample)
                candidate[field] = sample[field]
            deliver(trace, "scan-candidate", candidate)
        }
    } catch (e) {
        // Tracing ends silently; the scan's caller goes on unchanged.
    }
}

// Reads the authority itself: the script engine of QML need not offer a URL parser.
function hostState(authority) {
    const withoutUser = authority.slice(authority.lastIndexOf("@") + 1)
    if (/^\[[0-9A-Fa-f:.]*\](:[0-9]+)?$/.test(withoutUser))
        return false
    const plain = /^([^:]*)(:[0-9]+)?$/.exec(withoutUser)
    if (!plain) {
        const named = new RegExp("(^|\\.)(" + modalDomains.join("|").replace(/\./g, "\\.")
                                 + ")(:|\\.|$)", "i")
        return named.test(withoutUser) ? null : false
    }
    let host
    try {
        host = decodeURIComponent(plain[1]).toLowerCase()
    } catch (e) {
        return null
    }
    if (host.charAt(host.length - 1) === ".")
        host = host.slice(0, -1)
    return modalDomains.some(function(domain) {
        return host === domain || host.slice(-(domain.length + 1)) === "." + domain
    })
}

function modalUrlState(url) {
    try {
        if (typeof url !== "string" || url === "")
            return null
        const scheme = /^https?:\/\//i.exec(url)
        if (!scheme)
            return false
        const authority = /^[^\/?#\\]*/.exec(url.slice(scheme[0].length))[0]
        if (authority === "")
            return null
        return hostState(authority)
    } catch (e) {
        return null
    }
}

function decodeFacebookModalContext(response) {
    try {
        const value = parsed(response)
        if (!isObject(value) || typeof value.active !== "boolean")
            return null
        return { active: value.active }
    } catch (e) {
        return null
    }
}
