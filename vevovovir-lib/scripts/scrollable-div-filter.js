// Checks the candidates of the last getDivs() again right before they are
// offered: the page may have scrolled, covered, hidden or replaced them since.
// Survivors keep their records and are numbered again; collectedDivs and
// retDivs are replaced by them, and they are the script's value. Needs
// facebook-modal-context.js, evaluated before it.
(function () {
    if (typeof collectedDivs === 'undefined' || !Array.isArray(collectedDivs))
        return [];
    var scan = typeof getDivs === 'function' ? getDivs : {};

    // With every place taken: an accepted sample replaces the first rejection
    // while more than two are held, a rejection the first accepted sample
    // while fewer than two are.
    function placeSample(held, priority) {
        var rejections = held.filter(function (p) { return p !== 3; }).length;
        if (priority === 3)
            return rejections > 2 ? held.findIndex(function (p) { return p !== 3; }) : -1;
        return rejections < 2 ? held.indexOf(3) : -1;
    }

    function ancestorDepth(element) {
        var depth = 0;
        for (var node = norvaParentOf(element); node; node = norvaParentOf(node))
            ++depth;
        return depth;
    }

    // The modal and reel state of the collection, and the one of now (null
    // when it could not be read).
    function readState() {
        var state = {
            before: {modal: scan.facebookModal === true, dialog: scan.facebookModalDialog || null,
                     targets: scan.facebookModalTargets || [],
                     reel: scan.facebookReelCommentTargets || []},
            now: null
        };
        try {
            var context = norvaReadModalContext();
            var reel = !context.active && typeof norvaFacebookReelCommentTargets === 'function'
                ? norvaFacebookReelCommentTargets() : [];
            state.now = {active: context.active, dialog: context.dialog,
                         targets: context.targets, reel: reel};
            scan.facebookModal = context.active;
        } catch (e) {
            state.now = null;
        }
        return state;
    }

    function modalChanged(element, state) {
        if (!state.now)
            return true;
        if (!state.before.modal)
            return state.now.active;
        var dialog = state.before.dialog;
        return !state.now.active || !dialog || !dialog.isConnected
            || state.now.dialog !== dialog || state.now.targets.indexOf(element) < 0;
    }

    // The visible part of the element in its own document: {box} or {reason}.
    function visibleInDocument(element, inFrame) {
        var doc = element.ownerDocument;
        if (!doc || !doc.defaultView)
            return {reason: 'no-viewport'};
        var hidden = norvaHiddenReason(element, false);
        if (hidden)
            return {reason: hidden};
        var rect = norvaBoxOf(element.getBoundingClientRect());
        var viewport = {left: 0, top: 0, right: doc.documentElement.clientWidth,
                        bottom: doc.documentElement.clientHeight};
        var clipped = norvaClipByAncestors(element, rect);
        if (norvaBoxWidth(clipped) <= 0 || norvaBoxHeight(clipped) <= 0)
            return {reason: inFrame ? 'frame-clipped' : 'clipped'};
        var box = norvaIntersect(clipped, viewport);
        var hasArea = norvaBoxWidth(box) > 0 && norvaBoxHeight(box) > 0;
        if (hasArea && norvaHitsBox(element, box))
            return {box: box};
        // An ancestor's clipping may be wrong about what the user sees (a
        // transformed or sticky ancestor): trust the hit test of the plain box.
        var plain = norvaIntersect(rect, viewport);
        var differs = ['left', 'top', 'right', 'bottom'].some(function (side) {
            return plain[side] !== box[side];
        });
        if (differs && norvaBoxWidth(plain) > 0 && norvaBoxHeight(plain) > 0
                && norvaHitsBox(element, plain))
            return {box: plain};
        return {reason: hasArea ? 'occluded' : 'offscreen'};
    }

    // The element's visible box carried out through every frame it sits in:
    // {box, frameDepth, offsetX, offsetY} or {reason, frameDepth}.
    function visibleBox(element) {
        var doc = element.ownerDocument;
        var inFrame = !!doc && !!doc.defaultView && doc.defaultView.parent !== doc.defaultView;
        var seen = visibleInDocument(element, inFrame);
        var result = {box: seen.box, frameDepth: 0, offsetX: 0, offsetY: 0};
        if (seen.reason)
            return {reason: seen.reason, frameDepth: 0};
        for (var view = doc.defaultView; view.parent !== view; view = view.parent) {
            var frame = null;
            try {
                frame = view.frameElement;
            } catch (e) {
                frame = null;
            }
            if (!frame)
                return {reason: 'frame-access', frameDepth: result.frameDepth};
            ++result.frameDepth;
            var rect = frame.getBoundingClientRect();
            var x = rect.left + frame.clientLeft;
            var y = rect.top + frame.clientTop;
            result.offsetX += x;
            result.offsetY += y;
            var box = norvaIntersect({left: result.box.left + x, top: result.box.top + y,
                                      right: result.box.right + x, bottom: result.box.bottom + y},
                                     {left: x, top: y, right: x + frame.clientWidth,
                                      bottom: y + frame.clientHeight});
            var outer = visibleInDocument(frame, view.parent.parent !== view.parent);
            if (outer.reason)
                return {reason: outer.reason, frameDepth: result.frameDepth};
            result.box = norvaIntersect(box, outer.box);
            if (norvaBoxWidth(result.box) <= 0 || norvaBoxHeight(result.box) <= 0)
                return {reason: 'frame-clipped', frameDepth: result.frameDepth};
        }
        return result;
    }

    // {reason} of a rejection, or {frameDepth, offsetX, offsetY} of a survivor.
    function check(element, state) {
        if (modalChanged(element, state))
            return {reason: 'modal-context-changed'};
        if (!element.isConnected)
            return {reason: 'disconnected'};
        var modalTarget = state.before.modal;
        var reelTarget = state.before.reel.indexOf(element) >= 0
            && state.now.reel.indexOf(element) >= 0;
        if (!(element.clientHeight > 0)
                || (!modalTarget && !reelTarget && element.scrollHeight - element.clientHeight <= 1))
            return {reason: 'changed-no-overflow'};
        var view = element.ownerDocument.defaultView;
        var isDialog = modalTarget && element === state.now.dialog;
        if (!isDialog && !(view && norvaScrollsByStyle(view.getComputedStyle(element))))
            return {reason: 'changed-overflow'};
        return visibleBox(element);
    }

    function note(diagnostic, reason, element, index, frameDepth, offsetX, offsetY) {
        diagnostic.note(reason, reason === 'accepted' ? 3 : 2, function () {
            return norvaDiagnosticSample({reason: reason, tag: norvaDiagnosticTag(element),
                                          index: index, ancestorDepth: ancestorDepth(element),
                                          frameDepth: frameDepth || 0},
                                         element, offsetX, offsetY);
        });
    }

    var diagnostic = norvaDiagnostics('filter', ['input', 'accepted'], placeSample);
    var state = readState();
    var records = Array.isArray(retDivs) ? retDivs : [];
    var survivors = [];
    var kept = [];
    collectedDivs.forEach(function (element, index) {
        diagnostic.count('input');
        var verdict;
        try {
            verdict = check(element, state);
        } catch (e) {
            verdict = {reason: 'exception'};
        }
        if (verdict.reason) {
            note(diagnostic, verdict.reason, element, index, verdict.frameDepth, 0, 0);
            return;
        }
        var old = records[index];
        var rect = old ? null : element.getBoundingClientRect();
        kept.push({x: old ? old.x : rect.left + verdict.offsetX,
                   y: old ? old.y : rect.top + verdict.offsetY,
                   height: old ? old.height : rect.height,
                   width: old ? old.width : rect.width,
                   index: kept.length,
                   className: old ? old.className : norvaClassText(element)});
        survivors.push(element);
        diagnostic.count('accepted');
        note(diagnostic, 'accepted', element, index, verdict.frameDepth,
             verdict.offsetX, verdict.offsetY);
    });
    collectedDivs = survivors;
    retDivs = kept;
    scan.diagnostics = diagnostic.finish();
    return retDivs;
})();
