// Open post dialogs of Facebook and Instagram, and the visibility rules and
// diagnostics that the scrollable-element discovery scripts share. The comment
// list of a post opened in a modal is what an investigator usually wants to
// follow there, so the discovery offers the dialog's scroll containers alone.
// Runs in the capture's script world; every name is prefixed to stay clear of
// the page's own.

function norvaPageHost() {
    var host = String(location.hostname || '').toLowerCase();
    return host.charAt(host.length - 1) === '.' ? host.slice(0, -1) : host;
}

function norvaHostWithin(host, domain) {
    return host === domain || host.slice(-(domain.length + 1)) === '.' + domain;
}

function norvaRoleOf(element) {
    var role = element.getAttribute ? String(element.getAttribute('role') || '') : '';
    return role.trim().split(/\s+/)[0].toLowerCase();
}

function norvaScrollsByStyle(style) {
    var overflow = style ? style.overflowY : '';
    return overflow === 'auto' || overflow === 'scroll' || overflow === 'overlay';
}

function norvaClipsOverflow(overflow) {
    return ['hidden', 'clip', 'auto', 'scroll', 'overlay'].indexOf(overflow) >= 0;
}

function norvaClassText(element) {
    return typeof element.className === 'string' ? element.className : '';
}

// Boxes are {left, top, right, bottom} in the viewport of the element's document.
function norvaBoxOf(rect) {
    return {left: rect.left, top: rect.top, right: rect.right, bottom: rect.bottom};
}

function norvaIntersect(a, b) {
    return {left: Math.max(a.left, b.left), top: Math.max(a.top, b.top),
            right: Math.min(a.right, b.right), bottom: Math.min(a.bottom, b.bottom)};
}

function norvaBoxWidth(box) {
    return Math.max(0, box.right - box.left);
}

function norvaBoxHeight(box) {
    return Math.max(0, box.bottom - box.top);
}

function norvaViewportBox(doc) {
    var root = doc.documentElement;
    var view = doc.defaultView;
    var width = root && root.clientWidth > 0 ? root.clientWidth : (view ? view.innerWidth : 0);
    var height = root && root.clientHeight > 0 ? root.clientHeight : (view ? view.innerHeight : 0);
    return {left: 0, top: 0, right: width, bottom: height};
}

// The element's parent, crossing from a shadow root to its host.
function norvaParentOf(node) {
    if (node.parentElement)
        return node.parentElement;
    var parent = node.parentNode;
    return parent && parent.host ? parent.host : null;
}

// Why the element or one of its ancestors keeps it from being seen; '' when
// nothing does.
function norvaHiddenReason(element, checkInert) {
    for (var node = element; node; node = norvaParentOf(node)) {
        if (!node.isConnected)
            return 'disconnected';
        if (node.hidden === true)
            return 'hidden';
        if (checkInert && (node.inert === true || node.hasAttribute('inert')))
            return 'inert';
        if (node.getAttribute('aria-hidden') === 'true')
            return 'aria-hidden';
        var view = node.ownerDocument.defaultView;
        var style = view ? view.getComputedStyle(node) : null;
        if (!style || style.display === 'none')
            return 'display';
        if (style.visibility === 'hidden' || style.visibility === 'collapse')
            return 'visibility';
        if (Number(style.opacity) === 0)
            return 'opacity';
    }
    return '';
}

// The box cut by every ancestor that clips its overflow. Body and root are
// left to the viewport: their overflow may belong to the viewport, and a body
// of no height would otherwise hide the whole page.
function norvaClipByAncestors(element, box) {
    var doc = element.ownerDocument;
    var view = doc.defaultView;
    if (view.getComputedStyle(element).position === 'fixed')
        return box;
    for (var node = norvaParentOf(element); node; node = norvaParentOf(node)) {
        if (node === doc.body || node === doc.documentElement)
            continue;
        var style = view.getComputedStyle(node);
        var rect = node.getBoundingClientRect();
        var left = rect.left + node.clientLeft;
        var top = rect.top + node.clientTop;
        if (norvaClipsOverflow(style.overflowX))
            box = norvaIntersect(box, {left: left, top: box.top,
                                       right: left + node.clientWidth, bottom: box.bottom});
        if (norvaClipsOverflow(style.overflowY))
            box = norvaIntersect(box, {left: box.left, top: top,
                                       right: box.right, bottom: top + node.clientHeight});
    }
    return box;
}

// True when the element, or something inside it, is what the user sees at the
// centre or near a corner of the box.
function norvaHitsBox(element, box) {
    var root = element.getRootNode();
    var finder = root && root.elementFromPoint ? root : element.ownerDocument;
    var width = norvaBoxWidth(box);
    var height = norvaBoxHeight(box);
    var dx = Math.min(1, width / 4);
    var dy = Math.min(1, height / 4);
    var points = [[box.left + width / 2, box.top + height / 2],
                  [box.left + dx, box.top + dy], [box.right - dx, box.top + dy],
                  [box.left + dx, box.bottom - dy], [box.right - dx, box.bottom - dy]];
    for (var i = 0; i < points.length; ++i) {
        var hit = finder.elementFromPoint(points[i][0], points[i][1]);
        if (hit && (hit === element || element.contains(hit)))
            return true;
    }
    return false;
}

// The part of the element the user sees, or null.
function norvaModalVisibleBox(element) {
    if (!element.isConnected || norvaHiddenReason(element, true))
        return null;
    var box = norvaIntersect(norvaBoxOf(element.getBoundingClientRect()),
                             norvaViewportBox(element.ownerDocument));
    box = norvaClipByAncestors(element, box);
    if (norvaBoxWidth(box) <= 1 || norvaBoxHeight(box) <= 1)
        return null;
    return norvaHitsBox(element, box) ? box : null;
}

function norvaIsModal(element) {
    if (element.getAttribute('aria-modal') === 'true') {
        var role = norvaRoleOf(element);
        if (role === 'dialog' || role === 'alertdialog' || element.tagName === 'DIALOG')
            return true;
    }
    if (element.tagName !== 'DIALOG')
        return false;
    try {
        return element.matches(':modal');
    } catch (e) {
        return false; // an engine without the pseudo-class
    }
}

// The dialog's scroll containers a capture can follow, smallest first.
function norvaModalTargets(dialog) {
    var elements = [dialog].concat(Array.prototype.slice.call(
        dialog.querySelectorAll('div,ul,section')));
    var view = dialog.ownerDocument.defaultView;
    var found = [];
    elements.forEach(function (element, order) {
        if (element.isContentEditable || norvaRoleOf(element) === 'textbox')
            return;
        if (!norvaScrollsByStyle(view.getComputedStyle(element)) || !(element.clientHeight > 0))
            return;
        var box = norvaModalVisibleBox(element);
        if (!box || norvaBoxWidth(box) < 80 || norvaBoxHeight(box) < 80)
            return;
        found.push({element: element, area: norvaBoxWidth(box) * norvaBoxHeight(box),
                    order: order});
    });
    found.sort(function (a, b) { return a.area - b.area || a.order - b.order; });
    return found.length ? found.map(function (entry) { return entry.element; }) : [dialog];
}

// The visible dialog on top: an outer modal holding another gives way to it,
// and a later one wins unless the earlier one covers the centre of their overlap.
function norvaTopModal(visible) {
    var choice = null;
    visible.forEach(function (entry) {
        var holdsAnother = visible.some(function (other) {
            return other !== entry && entry.element.contains(other.element);
        });
        if (holdsAnother)
            return;
        if (choice) {
            var overlap = norvaIntersect(choice.box, entry.box);
            if (norvaBoxWidth(overlap) > 0 && norvaBoxHeight(overlap) > 0) {
                var hit = document.elementFromPoint((overlap.left + overlap.right) / 2,
                                                    (overlap.top + overlap.bottom) / 2);
                if (hit && (hit === choice.element || choice.element.contains(hit)))
                    return;
            }
        }
        choice = entry;
    });
    return choice;
}

// As norvaFacebookModalContext, but failures are thrown to the caller.
function norvaReadModalContext(resolveTarget) {
    var empty = {active: false, dialog: null, targets: []};
    var host = norvaPageHost();
    if (!norvaHostWithin(host, 'facebook.com') && !norvaHostWithin(host, 'instagram.com'))
        return empty;
    var viewport = norvaViewportBox(document);
    if (!(viewport.right > 0 && viewport.bottom > 0))
        return empty;
    var visible = [];
    var candidates = document.querySelectorAll('dialog,[aria-modal="true"]');
    for (var i = 0; i < candidates.length; ++i) {
        if (!norvaIsModal(candidates[i]))
            continue;
        var box = norvaModalVisibleBox(candidates[i]);
        if (!box)
            continue;
        if (resolveTarget === false)
            return {active: true, dialog: candidates[i], targets: []};
        visible.push({element: candidates[i], box: box});
    }
    var choice = norvaTopModal(visible);
    if (!choice)
        return empty;
    return {active: true, dialog: choice.element, targets: norvaModalTargets(choice.element)};
}

// {active, dialog, targets} of the open post dialog; resolveTarget false
// answers as soon as one visible modal is found, without its targets.
function norvaFacebookModalContext(resolveTarget) {
    try {
        return norvaReadModalContext(resolveTarget);
    } catch (e) {
        return {active: false, dialog: null, targets: []};
    }
}

// Diagnostics of a scan: counts, rejection reasons, page metrics and a few
// sample elements, kept as plain data for the caller to read as JSON. A
// failure in here never changes what the scan finds.
var NORVA_DIAGNOSTIC_COUNT_CAP = 1000000;
var NORVA_DIAGNOSTIC_SAMPLES = 8;

function norvaDiagnosticNumber(value, isSize) {
    var number = Number(value);
    if (!isFinite(number))
        return undefined;
    return Math.min(10000000, Math.max(isSize ? 0 : -10000000, number));
}

function norvaDiagnosticTag(element) {
    var tag = String(element.tagName || '').toUpperCase();
    return ['DIV', 'UL', 'SECTION', 'IFRAME'].indexOf(tag) >= 0 ? tag : 'OTHER';
}

function norvaSetNumbers(target, values, isSize) {
    Object.keys(values).forEach(function (key) {
        var number = norvaDiagnosticNumber(values[key], isSize);
        if (number !== undefined)
            target[key] = number;
    });
}

// fields: {reason, tag, ...}; the element's measures are added to them.
function norvaDiagnosticSample(fields, element, offsetX, offsetY) {
    var rect = element.getBoundingClientRect();
    norvaSetNumbers(fields, {scrollHeight: element.scrollHeight,
                             clientHeight: element.clientHeight,
                             width: rect.width, height: rect.height}, true);
    norvaSetNumbers(fields, {scrollTop: element.scrollTop, x: rect.left + (offsetX || 0),
                             y: rect.top + (offsetY || 0)}, false);
    return fields;
}

function norvaDiagnosticMetrics() {
    var metrics = {};
    var scroller = document.scrollingElement || document.documentElement;
    var root = document.documentElement;
    norvaSetNumbers(metrics, {rootScrollHeight: scroller ? scroller.scrollHeight : NaN,
                              rootClientHeight: scroller ? scroller.clientHeight : NaN,
                              viewportWidth: root ? root.clientWidth : NaN,
                              viewportHeight: root ? root.clientHeight : NaN,
                              innerViewportWidth: window.innerWidth,
                              innerViewportHeight: window.innerHeight}, true);
    norvaSetNumbers(metrics, {rootScrollTop: scroller ? scroller.scrollTop : NaN}, false);
    return metrics;
}

// place(held, priority) returns the index of the sample to replace once all
// places are taken, or -1 to drop the new one; held lists the priorities.
function norvaDiagnostics(phase, countNames, place) {
    var data = {version: 1, phase: phase, counts: {}, rejected: {}, metrics: {},
                samples: [], dropped: 0};
    var held = [];
    countNames.forEach(function (name) { data.counts[name] = 0; });
    function bump(table, key) {
        table[key] = Math.min(NORVA_DIAGNOSTIC_COUNT_CAP, (table[key] || 0) + 1);
    }
    return {
        data: data,
        count: function (name) {
            try { bump(data.counts, name); } catch (e) {}
        },
        // makeSample is called only when a sample can be kept.
        note: function (reason, priority, makeSample) {
            try {
                if (reason !== 'accepted')
                    bump(data.rejected, reason);
                if (!makeSample)
                    return;
                var index = held.length;
                if (held.length >= NORVA_DIAGNOSTIC_SAMPLES) {
                    data.dropped = Math.min(NORVA_DIAGNOSTIC_COUNT_CAP, data.dropped + 1);
                    index = place(held, priority);
                    if (index < 0)
                        return;
                }
                data.samples[index] = makeSample();
                held[index] = priority;
            } catch (e) {}
        },
        finish: function () {
            try { data.metrics = norvaDiagnosticMetrics(); } catch (e) {}
            return data;
        }
    };
}
