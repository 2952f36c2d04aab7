(function (run, elementMode) {
    "use strict";
    var previous = window.__zkqAutoscrollGuard;
    if (previous && typeof previous.dispose === "function") {
        try { previous.dispose(); } catch (e) { /* an old page object */ }
    }

    var root = elementMode ? window.scrolledDiv : document.documentElement;
    var started = Date.now();
    var failure = "";
    var clickSequence = 0;
    var eventSequence = 0;
    var lastClick = null;
    var events = [];
    var dropped = 0;
    var maxEvents = 512;

    function styleOf(node) {
        var view = node.ownerDocument && node.ownerDocument.defaultView;
        return view ? view.getComputedStyle(node) : null;
    }

    function hiddenByStyle(node) {
        if (node.hasAttribute && node.hasAttribute("hidden"))
            return true;
        var style = styleOf(node);
        return !!style && (style.display === "none" || style.visibility === "hidden"
            || style.visibility === "collapse" || style.opacity === "0");
    }

    function visible(node) {
        if (!node || !node.isConnected || node.getClientRects().length === 0)
            return false;
        for (var n = node; n && n.nodeType === 1; n = n.parentElement) {
            if (hiddenByStyle(n))
                return false;
        }
        return true;
    }

    function onDomain(host, domain) {
        return host === domain || host.endsWith("." + domain);
    }

    function hostOf(url) {
        return url.hostname.toLowerCase().replace(/\.$/, "");
    }

    function identity(raw) {
        var url;
        try { url = new URL(raw, location.href); } catch (e) { return ""; }
        var host = hostOf(url);
        var match;
        if (onDomain(host, "youtube.com")) {
            match = url.pathname.match(/^\/(?:shorts|live|embed)\/([^\/]+)/);
            var video = match ? match[1] : url.searchParams.get("v");
            if (video)
                return "youtube:" + video;
        } else if (onDomain(host, "facebook.com")) {
            match = url.pathname.match(/\/(?:posts|permalink|videos|reel)\/([^\/]+)/);
            var post = match ? match[1]
                : (url.searchParams.get("story_fbid") || url.searchParams.get("fbid"));
            if (post)
                return "facebook:" + post;
        }
        return url.origin + url.pathname + url.search;
    }

    var pageHost = hostOf(new URL(location.href));
    var onFacebook = onDomain(pageHost, "facebook.com");
    var onYoutube = onDomain(pageHost, "youtube.com");

    function findDialog() {
        if (!onFacebook || !root)
            return null;
        var closest = root.closest ? root.closest('[role="dialog"]') : null;
        if (closest || elementMode)
            return closest;
        var open = Array.prototype.filter.call(
            document.querySelectorAll('[role="dialog"]'), visible);
        return open.length === 1 ? open[0] : null;
    }

    function heading(dialog) {
        if (!dialog)
            return "";
        var node = dialog.querySelector('[role="heading"], h1, h2');
        return node ? (node.textContent || "").replace(/\s+/g, " ").trim() : "";
    }

    function postLink(dialog) {
        if (!dialog)
            return "";
        var links = dialog.querySelectorAll("a[href]");
        for (var i = 0; i < links.length && i < 200; ++i) {
            var id = identity(links[i].getAttribute("href"));
            if (id.indexOf("facebook:") === 0)
                return id;
        }
        return "";
    }

    function videoId() {
        if (!onYoutube)
            return "";
        var ids = [];
        var nodes = document.querySelectorAll(
            "ytd-reel-video-renderer[is-active], ytd-watch-flexy[video-id]");
        for (var i = 0; i < nodes.length; ++i) {
            var node = nodes[i];
            var id = node.getAttribute("video-id");
            if (!id || node.getAttribute("is-active") === "false" || !visible(node))
                continue;
            if (ids.indexOf(id) < 0)
                ids.push(id);
        }
        return ids.join("|");
    }

    var initialIdentity = identity(location.href);
    var dialog = findDialog();
    var initialHeading = heading(dialog);
    var initialPostLink = postLink(dialog);
    var initialVideoId = videoId();

    function clipsOverflow(value) {
        return ["auto", "scroll", "overlay", "hidden", "clip"].indexOf(value) >= 0;
    }

    // The box of node's client area in its window's coordinates.
    function clientBox(node) {
        var rect = node.getBoundingClientRect();
        var scaleX = node.offsetWidth ? rect.width / node.offsetWidth : 1;
        var scaleY = node.offsetHeight ? rect.height / node.offsetHeight : 1;
        var left = rect.left + node.clientLeft * scaleX;
        var top = rect.top + node.clientTop * scaleY;
        return { left: left, top: top, right: left + node.clientWidth * scaleX,
                 bottom: top + node.clientHeight * scaleY, scaleX: scaleX, scaleY: scaleY };
    }

    function clip(box, limit, horizontal, vertical) {
        if (horizontal) {
            box.left = Math.max(box.left, limit.left);
            box.right = Math.min(box.right, limit.right);
        }
        if (vertical) {
            box.top = Math.max(box.top, limit.top);
            box.bottom = Math.min(box.bottom, limit.bottom);
        }
    }

    // Clips box by node's scrolling or clipping ancestors in its own document;
    // false when one of them is hidden.
    function clipByAncestors(box, node) {
        var doc = node.ownerDocument;
        for (var a = node.parentElement; a; a = a.parentElement) {
            if (a === doc.body || a === doc.documentElement)
                continue;
            var style = styleOf(a);
            if (!style || hiddenByStyle(a))
                return false;
            if (style.position === "fixed")
                continue;
            var x = clipsOverflow(style.overflowX);
            var y = clipsOverflow(style.overflowY);
            if (x || y)
                clip(box, clientBox(a), x, y);
        }
        return true;
    }

    // Reads only; never scrolls.
    function captureGeometry() {
        if (!elementMode)
            return null;
        try {
            if (!root || !root.isConnected)
                return null;
            var rect = root.getBoundingClientRect();
            var box = { left: rect.left, top: rect.top, right: rect.right, bottom: rect.bottom };
            var node = root;
            for (;;) {
                if (!clipByAncestors(box, node))
                    return null;
                var win = node.ownerDocument.defaultView;
                if (!win || win === window)
                    break;
                var frame = win.frameElement;
                if (!frame || !frame.isConnected)
                    return null;
                var frameBox = clientBox(frame);
                box = { left: frameBox.left + box.left * frameBox.scaleX,
                        top: frameBox.top + box.top * frameBox.scaleY,
                        right: frameBox.left + box.right * frameBox.scaleX,
                        bottom: frameBox.top + box.bottom * frameBox.scaleY };
                clip(box, frameBox, true, true);
                node = frame;
            }
            clip(box, { left: 0, top: 0, right: window.innerWidth, bottom: window.innerHeight },
                 true, true);
            if (box.right <= box.left || box.bottom <= box.top)
                return null;
            return { x: box.left, y: box.top, width: box.right - box.left,
                     height: box.bottom - box.top, viewportWidth: window.innerWidth,
                     viewportHeight: window.innerHeight, scrollTop: root.scrollTop,
                     scrollLeft: root.scrollLeft };
        } catch (e) {
            return null;
        }
    }

    function log(event, extra) {
        var entry = { run: run, event: event, sequence: ++eventSequence,
                      elapsedMs: Date.now() - started };
        for (var key in extra)
            entry[key] = extra[key];
        if (events.length < maxEvents)
            events.push(entry);
        else
            ++dropped;
        console.log("zkq-autoscroll " + JSON.stringify(entry));
    }

    function fail(reason) {
        if (!failure) {
            failure = reason;
            log("stopped", { reason: reason, lastClick: lastClick });
        }
        return false;
    }

    function check() {
        if (failure)
            return false;
        if (!root || !root.isConnected)
            return fail("selected-region-detached");
        if (elementMode && !visible(root))
            return fail("selected-region-hidden");
        if (identity(location.href) !== initialIdentity)
            return fail("target-url-changed");
        if (dialog && (!visible(dialog) || (elementMode && !dialog.contains(root))))
            return fail("post-dialog-lost");
        if (initialHeading && heading(dialog) !== initialHeading)
            return fail("post-heading-changed");
        if (initialPostLink && postLink(dialog) !== initialPostLink)
            return fail("post-identity-changed");
        if (initialVideoId && videoId() !== initialVideoId)
            return fail("video-identity-changed");
        return true;
    }

    var knownIds = ["expand", "more", "more-replies", "more-replies-sub-thread"];
    var knownRoles = ["button", "menuitem"];

    function click(control, phase, action) {
        if (!check() || !visible(control))
            return false;
        var id = control.id || "";
        var role = control.getAttribute ? control.getAttribute("role") || "" : "";
        lastClick = {
            sequence: ++clickSequence,
            phase: String(phase || "").substring(0, 32),
            action: String(action || "").substring(0, 48),
            tag: String(control.tagName || "").substring(0, 32),
            id: knownIds.indexOf(id) >= 0 ? id : "",
            role: knownRoles.indexOf(role) >= 0 ? role : "",
            elapsedMs: Date.now() - started
        };
        log("click", { click: lastClick });
        control.click();
        check();
        return true;
    }

    function status() {
        check();
        var out = { run: run, ok: !failure, reason: failure,
                    geometry: failure ? null : captureGeometry(), lastClick: lastClick,
                    events: events, dropped: dropped };
        events = [];
        return out;
    }

    function dispose() {
        if (!failure)
            failure = "disposed";
    }

    window.__zkqAutoscrollGuard = { check: check, click: click, status: status,
                                    dispose: dispose };
    window.norvaCaptureMode = elementMode ? "element" : "page";
    window.norvaExpanderRoot = elementMode ? root : null;
    log("begin", { mode: window.norvaCaptureMode,
                   domIdentity: !!(initialHeading || initialPostLink || initialVideoId) });
    return status();
})
