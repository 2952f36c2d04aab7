// The arithmetic of the acquisition timeline, kept apart from its state: the defensive
// conversions of model values, the view window clamped into the acquisition's span, the
// logarithmic zoom scale, the clusters of events that would overlap on the axis, the tick
// steps and the UTC time texts. Every function is pure; the screen passes what it reads.
.pragma library

// Markers closer than this merge into one cluster.
const CollisionPixels = 52
const MaximumTicks = 100
const MinimumTickSpacing = 120
const TickLabelGap = 20

// Ascending; 3 and 4 hours are left out on purpose.
const TickSteps = [1, 2, 5, 10, 20, 50, 100, 200, 500,
                   1000, 2000, 5000, 10000, 15000, 30000,
                   60000, 120000, 300000, 600000, 900000, 1800000,
                   3600000, 7200000, 21600000, 43200000,
                   86400000, 172800000, 604800000, 2592000000]

function safeText(candidate, fallbackValue) {
    const fallback = fallbackValue === undefined ? "" : fallbackValue
    if (candidate === undefined || candidate === null)
        return fallback
    let text = ""
    try {
        text = String(candidate)
    } catch (error) {
        text = ""
    }
    return text.length > 0 ? text : fallback
}

function safeNumber(candidate, fallbackValue) {
    let value = NaN
    try {
        value = Number(candidate)
    } catch (error) {
        value = NaN
    }
    return isFinite(value) ? value : fallbackValue
}

// One key of a map the model returned; undefined for anything that is not a map or whose
// read throws.
function field(map, key) {
    if (map === null || typeof map !== "object")
        return undefined
    try {
        return map[key]
    } catch (error) {
        return undefined
    }
}

function lowerText(candidate) {
    return safeText(candidate).toLowerCase()
}

// A value outside low…high, not a number included, ends at the nearer bound (low for NaN).
function clamp(value, low, high) {
    if (!(value >= low))
        return low
    return value > high ? high : value
}

function limitedSpan(span, totalSpan, minimumSpan) {
    return Math.max(Math.min(span, totalSpan), minimumSpan)
}

// The window asked for, slid back inside the span with its length kept.
function clampedWindow(start, end, spanStart, spanEnd, minimumSpan) {
    const span = limitedSpan(end - start, Math.max(1, spanEnd - spanStart), minimumSpan)
    let nextStart = start < spanStart ? spanStart : start
    if (nextStart + span > spanEnd)
        nextStart = spanEnd - span
    const visibleStart = Math.max(spanStart, nextStart)
    return { start: visibleStart, end: Math.min(spanEnd, visibleStart + span) }
}

// The window after zooming by multiplier about the time at relative (0…1) of the window.
function zoomedWindow(visibleStart, visibleSpan, relative, multiplier, totalSpan, minimumSpan) {
    const anchorTime = visibleStart + relative * visibleSpan
    const nextSpan = limitedSpan(visibleSpan / multiplier, totalSpan, minimumSpan)
    const nextStart = anchorTime - relative * nextSpan
    return { start: nextStart, end: nextStart + nextSpan }
}

function zoomPosition(totalSpan, visibleSpan, minimumSpan) {
    if (totalSpan <= minimumSpan)
        return 0
    const denominator = Math.log(totalSpan / minimumSpan)
    if (!(denominator > 0))
        return 0
    return clamp(Math.log(totalSpan / visibleSpan) / denominator, 0, 1)
}

// Equal steps of position change the span by equal factors.
function spanAtZoomPosition(position, totalSpan, minimumSpan) {
    return totalSpan * Math.pow(minimumSpan / totalSpan, clamp(position, 0, 1))
}

function tickTarget(axisWidth, tickLabelWidth) {
    const spacing = Math.max(MinimumTickSpacing, tickLabelWidth + TickLabelGap)
    return Math.max(2, Math.floor(axisWidth / spacing))
}

// Beyond the longest step, whole multiples of it: the longest alone would crowd the labels
// of a window of some years onto each other.
function niceTickStep(span, targetCount) {
    const desired = span / Math.max(2, targetCount)
    const longest = TickSteps[TickSteps.length - 1]
    if (desired > longest)
        return Math.ceil(desired / longest) * longest
    for (let i = 0; i < TickSteps.length; ++i) {
        if (TickSteps[i] >= desired)
            return TickSteps[i]
    }
    return longest
}

// Whole multiples of step from the epoch inside the window, at most MaximumTicks of them.
function tickMarks(visibleStart, visibleEnd, step, pixelOf, labelOf) {
    const ticks = []
    for (let timestamp = Math.ceil(visibleStart / step) * step;
         timestamp <= visibleEnd && ticks.length < MaximumTicks; timestamp += step)
        ticks.push({ timestamp: timestamp, pixelX: pixelOf(timestamp), label: labelOf(timestamp) })
    return ticks
}

// The events in display order: time, then stable id as the locale sorts texts. Each time is
// read once, and a list already in that order, as the model gives it, is only copied.
function sortedEvents(events, timeOf, idOf) {
    const times = events.map(event => timeOf(event))
    const compare = function (left, right) {
        const difference = times[left] - times[right]
        if (difference !== 0)
            return difference
        return idOf(events[left]).localeCompare(idOf(events[right])) || left - right
    }
    let ordered = true
    for (let i = 1; ordered && i < events.length; ++i)
        ordered = compare(i - 1, i) < 0
    if (ordered)
        return events.slice()
    return events.map((event, index) => index).sort(compare).map(index => events[index])
}

// Events of one time are never split; a group joins the cluster before it when its first
// pixel is closer than CollisionPixels to the last pixel of that cluster's last group, so a
// chain of close groups is one cluster however wide it grows.
function clusters(sorted, timeOf, idOf, pixelOf) {
    const result = []
    let last = null
    for (let i = 0; i < sorted.length; ++i) {
        const time = timeOf(sorted[i])
        if (last !== null && last.endTime === time) {
            last.events.push(sorted[i])
            continue
        }
        const pixel = pixelOf(time)
        if (last !== null && pixel - last.lastPixel < CollisionPixels) {
            last.endTime = time
            last.lastPixel = pixel
            last.events.push(sorted[i])
            last.pixelX = (last.firstPixel + last.lastPixel) / 2
            last.exactTimestamp = last.startTime === last.endTime
            continue
        }
        last = { startTime: time, endTime: time, events: [sorted[i]], firstPixel: pixel,
                 lastPixel: pixel, pixelX: pixel, exactTimestamp: true }
        result.push(last)
    }
    for (let j = 0; j < result.length; ++j)
        result[j].clusterId = clusterId(result[j], idOf)
    return result
}

function clusterId(cluster, idOf) {
    const events = cluster.events
    return [String(cluster.startTime), String(cluster.endTime), idOf(events[0]),
            idOf(events[events.length - 1]), String(events.length)].join(":")
}

// The UTC text of a time: the date with milliseconds, the time with milliseconds, or the
// time to the second; the empty text for a time that is not a valid date.
function utcText(timestamp, includeDate, withMilliseconds) {
    if (typeof timestamp !== "number")
        return ""
    const date = new Date(timestamp)
    if (isNaN(date.getTime()))
        return ""
    const iso = date.toISOString()
    const separator = iso.indexOf("T")
    const time = iso.substring(separator + 1, iso.length - 1)
    if (includeDate)
        return iso.substring(0, separator) + " " + time + " UTC"
    return (withMilliseconds ? time : time.substring(0, 8)) + " UTC"
}

function iconSource(sourceName, iconKey) {
    const source = lowerText(sourceName)
    const key = lowerText(iconKey)
    if (source === "cookie")
        return "qrc:/svg/cookies.svg"
    if (source === "certificate")
        return "qrc:/svg/certificate.svg"
    if (source === "video")
        return key.indexOf("end") >= 0 || key.indexOf("stop") >= 0 ? "qrc:/svg/video_stop.svg"
                                                                  : "qrc:/svg/video_play.svg"
    if (key.indexOf("download") >= 0)
        return "qrc:/svg/download.svg"
    if (key.indexOf("video") >= 0)
        return "qrc:/svg/video_play.svg"
    return "qrc:/svg/page_snapshot.svg"
}

function sourceColor(sourceName) {
    switch (lowerText(sourceName)) {
    case "cookie":
        return "#73A9E6"
    case "certificate":
        return "#68C5A1"
    case "video":
        return "#E6B45E"
    default:
        return "#A995D8"
    }
}
