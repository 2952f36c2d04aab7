// Finds the host's rule bridge over the Qt web channel of this document's main world and
// asks it for decisions. A document without a channel gets the default decision. Also what
// the page event hooks share: they need this script to be there when they install.
(function () {
    "use strict";
    if (window.__xaptWebChannelBridgeInstalled)
        return;
    window.__xaptWebChannelBridgeInstalled = true;

    var MAX_ATTEMPTS = 80;
    var RETRY_MS = 25;
    var DEFAULT_DECISION_TIMEOUT_MS = 400;
    var connection = null;

    // window.qt is read once per attempt.
    function attempt(resolve, number) {
        var qt = window.qt;
        var transport = qt ? qt.webChannelTransport : undefined;
        var Channel = window.QWebChannel;
        if (transport && typeof Channel === "function") {
            try {
                new Channel(transport, function (channel) {
                    resolve((channel && channel.objects) || null);
                });
                return;
            } catch (e) {
                // tried again below
            }
        }
        if (number >= MAX_ATTEMPTS) {
            resolve(null);
            return;
        }
        setTimeout(function () { attempt(resolve, number + 1); }, RETRY_MS);
    }

    // A connection that found no objects is forgotten, so a later call tries again.
    window.__xaptWebChannelObjects = function () {
        if (connection)
            return connection;
        var current = new Promise(function (resolve) { attempt(resolve, 1); });
        connection = current;
        current.then(function (objects) {
            if (!objects && connection === current)
                connection = null;
        });
        return current;
    };

    function objectNamed(name) {
        return window.__xaptWebChannelObjects().then(function (objects) {
            return (objects && objects[name]) || null;
        }, function () { return null; });
    }

    window.__xaptRuleBridge = function () { return objectNamed("xaptRuleBridge"); };
    window.__xaptTestBridge = function () { return objectNamed("xaptTestBridge"); };

    function defaultDecision() {
        return {block: false, matched: false};
    }

    // Settles once: with the bridge's answer, or the default on time-out or any failure. A
    // late answer changes nothing.
    window.__xaptAskRuleDecision = function (method, payload, timeoutMs) {
        var waitMs = typeof timeoutMs === "number" ? timeoutMs : DEFAULT_DECISION_TIMEOUT_MS;
        return new Promise(function (resolve) {
            var settled = false;
            var timer = setTimeout(function () { settle(null); }, waitMs);
            function settle(answer) {
                if (settled)
                    return;
                settled = true;
                clearTimeout(timer);
                resolve(answer && typeof answer === "object" ? answer : defaultDecision());
            }
            window.__xaptRuleBridge().then(function (bridge) {
                if (settled)
                    return;
                if (!bridge || typeof bridge[method] !== "function") {
                    settle(null);
                    return;
                }
                try {
                    bridge[method](payload, function (answer) { settle(answer); });
                } catch (e) {
                    settle(null);
                }
            }, function () { settle(null); });
        });
    };

    // What the page event hooks share: element descriptions, reports with forwarding from
    // sub-frames (which have no channel of their own) and diagnostics.
    var TEXT_LIMIT = 4096;
    var MAX_PARENT_HOPS = 8;
    var REPORT_RETRIES = 60;
    var REPORT_RETRY_MS = 50;
    var DEBUG_RETRIES = 20;

    function text(value) {
        return value === undefined || value === null ? "" : String(value);
    }

    function cut(value) {
        return text(value).slice(0, TEXT_LIMIT);
    }

    function attribute(element, name) {
        return element && element.getAttribute ? text(element.getAttribute(name)) : "";
    }

    // The property when it is a non-empty string, else the attribute.
    function propertyOrAttribute(element, name) {
        var value = element ? element[name] : undefined;
        return typeof value === "string" && value ? value : attribute(element, name);
    }

    function typeOf(element) {
        return propertyOrAttribute(element, "type").toLowerCase();
    }

    function tagOf(element) {
        return element && element.tagName ? String(element.tagName).toUpperCase() : "";
    }

    // A password field's value is never read: it must not leave the page.
    function elementText(element) {
        if (!element)
            return "";
        var tag = tagOf(element);
        var value = "";
        if (tag === "BUTTON" || (tag === "INPUT" && typeOf(element) !== "password"))
            value = text(element.value);
        if (!value)
            value = text(element.innerText) || text(element.textContent);
        return value.replace(/\s+/g, " ").trim().slice(0, TEXT_LIMIT);
    }

    function escapeCss(value) {
        if (window.CSS && typeof window.CSS.escape === "function")
            return window.CSS.escape(value);
        return text(value).replace(/[^A-Za-z0-9_-]/g, function (c) { return "\\" + c; });
    }

    function nthOfType(element) {
        var n = 1;
        for (var sibling = element.previousElementSibling; sibling;
             sibling = sibling.previousElementSibling) {
            if (sibling.tagName === element.tagName)
                ++n;
        }
        return n;
    }

    function firstClass(element) {
        var className = element.className;
        return typeof className === "string" ? className.trim().split(/\s+/)[0] : "";
    }

    function cssPath(element, withClasses) {
        if (!element || element.nodeType !== 1)
            return "";
        if (element.id)
            return element.tagName.toLowerCase() + "#" + escapeCss(element.id);
        var steps = [];
        for (var node = element; node && node.nodeType === 1 && steps.length < 8;
             node = node.parentElement) {
            var step = node.tagName.toLowerCase();
            var className = withClasses ? firstClass(node) : "";
            if (className)
                step += "." + escapeCss(className);
            steps.unshift(step + ":nth-of-type(" + nthOfType(node) + ")");
        }
        return steps.join(" > ");
    }

    function isButton(element) {
        var tag = tagOf(element);
        if (tag === "BUTTON" || attribute(element, "role") === "button")
            return true;
        return tag === "INPUT"
               && ["button", "submit", "reset", "image"].indexOf(typeOf(element)) >= 0;
    }

    function describeElement(element, payload) {
        var tag = tagOf(element);
        var className = element ? element.className : undefined;
        payload.element_tag = tag;
        payload.element_type = element ? typeOf(element) : "";
        payload.element_text = elementText(element);
        payload.element_id = element ? text(element.id) : "";
        payload.element_name = element ? propertyOrAttribute(element, "name") : "";
        payload.element_class = typeof className === "string" ? className
                                                               : attribute(element, "class");
        payload.selected_element_path = cssPath(element, true);
        payload.disabled = !!element
                           && (element.disabled === true
                               || attribute(element, "aria-disabled").toLowerCase() === "true");
        payload.is_button = !!element && isButton(element);
        payload.is_form_control = ["INPUT", "SELECT", "TEXTAREA", "BUTTON"].indexOf(tag) >= 0;
        return payload;
    }

    function pageFields(payload, withReferrer) {
        payload.page_title = text(document.title);
        payload.page_url = text(window.location.href);
        if (withReferrer)
            payload.page_referrer = text(document.referrer);
        return payload;
    }

    function copyOf(payload) {
        var copy = {};
        Object.keys(payload || {}).forEach(function (key) { copy[key] = payload[key]; });
        return copy;
    }

    // Keys beginning "__xapt_" are the hooks' own and never reach the bridge.
    function bridgePayload(payload) {
        var copy = {};
        Object.keys(payload || {}).forEach(function (key) {
            if (key.indexOf("__xapt_") !== 0)
                copy[key] = payload[key];
        });
        return copy;
    }

    // A payload from another frame is page input: flat data, nothing else.
    function dataOnly(payload) {
        var copy = {};
        if (!payload || typeof payload !== "object")
            return null;
        Object.keys(payload).forEach(function (key) {
            var value = payload[key];
            if (["string", "number", "boolean"].indexOf(typeof value) >= 0)
                copy[key] = value;
        });
        return copy;
    }

    function isSubFrame() {
        return window.parent !== null && window.parent !== window;
    }

    function isChildFrame(source) {
        try {
            return !!source && source !== window && source.parent === window;
        } catch (e) {
            return false;
        }
    }

    function originOf(address) {
        try {
            var origin = new URL(address).origin;
            return origin && origin !== "null" ? origin : "";
        } catch (e) {
            return "";
        }
    }

    // The embedding document's origin: payloads go to it alone, never to any origin.
    // Empty when unknown (an opaque parent, no ancestor list and no referrer).
    function parentOriginFrom(ancestorOrigins, referrer) {
        if (ancestorOrigins && ancestorOrigins.length > 0)
            return originOf(ancestorOrigins[0]);
        return originOf(referrer);
    }

    function parentOrigin() {
        return parentOriginFrom(window.location.ancestorOrigins, document.referrer);
    }

    // The parent's origin the message went to; empty when it could not go (the caller then
    // reports itself). Throws when posting does.
    function postToParent(message) {
        var origin = parentOrigin();
        if (origin)
            window.parent.postMessage(message, origin);
        return origin;
    }

    // Calls receive(data, event) for messages of that type from a child frame of this window.
    function listenToChildren(type, receive) {
        window.addEventListener("message", function (event) {
            var data = event.data;
            if (data && typeof data === "object" && data.type === type
                && isChildFrame(event.source))
                receive(data, event);
        }, true);
    }

    function lookUp(name) {
        var lookup = window[name];
        if (typeof lookup !== "function")
            return Promise.resolve(null);
        try {
            return Promise.resolve(lookup()).then(null, function () { return null; });
        } catch (e) {
            return Promise.resolve(null);
        }
    }

    function noDebug() {}

    function callBridge(hook, payload, attempt) {
        var debug = hook.debug || noDebug;
        lookUp("__xaptRuleBridge").then(function (bridge) {
            if (bridge && typeof bridge[hook.method] === "function") {
                debug("bridge-call", payload);
                try {
                    bridge[hook.method](bridgePayload(payload), function () {});
                } catch (e) {
                    debug("bridge-call-failed", payload);
                }
                return;
            }
            if (attempt === 0)
                debug("bridge-missing", payload);
            if (attempt < hook.retries)
                setTimeout(function () { callBridge(hook, payload, attempt + 1); },
                           REPORT_RETRY_MS);
        });
    }

    // Posts the payload one hop up; false when the frame must report it itself.
    function forwardUp(hook, payload) {
        var hops = (Number(payload.__xapt_parent_hops) || 0) + 1;
        if (!hook.messageType || !isSubFrame() || hops > MAX_PARENT_HOPS)
            return false;
        var debug = hook.debug || noDebug;
        var copy = copyOf(payload);
        copy.__xapt_parent_hops = hops;
        try {
            var origin = postToParent({type: hook.messageType, payload: copy});
            if (origin) {
                copy.__xapt_target_origin = origin;
                debug("forward-parent", copy);
                return true;
            }
        } catch (e) {
            // reported below, then the frame reports itself
        }
        debug("forward-parent-failed", copy);
        return false;
    }

    // hook: {method, messageType (absent: no forwarding), retries, debug(message, payload)}.
    function report(hook, payload) {
        if (!forwardUp(hook, payload))
            callBridge(hook, payload, 0);
    }

    // Reports the payloads that child frames forward as this frame's own.
    function relayFromChildren(hook) {
        listenToChildren(hook.messageType, function (data) {
            var payload = dataOnly(data.payload);
            if (!payload)
                return;
            (hook.debug || noDebug)("parent-received", payload);
            report(hook, payload);
        });
    }

    function deliverDebug(channel, message, payload, attempt) {
        lookUp("__xaptTestBridge").then(function (bridge) {
            if (bridge && typeof bridge[channel.method] === "function") {
                try {
                    if (channel.withCallback === false)
                        bridge[channel.method](message, payload);
                    else
                        bridge[channel.method](message, payload, function () {});
                } catch (e) {
                    // diagnostics never disturb the page
                }
                return;
            }
            if (attempt < channel.retries)
                setTimeout(function () { deliverDebug(channel, message, payload, attempt + 1); },
                           REPORT_RETRY_MS);
        });
    }

    // channel: {method, messageType (sub-frames hand diagnostics up), keepPrivate, retries,
    // withCallback}. The copy that keeps the private keys tells the frame it came from.
    function sendDebug(channel, message, payload) {
        var copy = channel.keepPrivate ? copyOf(payload) : bridgePayload(payload);
        if (channel.keepPrivate && copy.__xapt_frame === undefined)
            copy.__xapt_frame = isSubFrame() ? "subframe" : "main";
        if (channel.fillPageUrl && !copy.page_url)
            copy.page_url = text(window.location.href);
        if (channel.messageType && isSubFrame()) {
            try {
                var forwarded = {type: channel.messageType, message: text(message),
                                 payload: copy};
                if (postToParent(forwarded))
                    return;
            } catch (e) {
                // sent from here instead
            }
        }
        deliverDebug(channel, text(message), copy, 0);
    }

    // A debug function for the channel, and the relay of the diagnostics of child frames.
    function debugChannel(channel) {
        var send = function (message, payload) { sendDebug(channel, message, payload); };
        if (channel.messageType) {
            listenToChildren(channel.messageType, function (data) {
                var payload = dataOnly(data.payload);
                if (payload)
                    send(data.message, payload);
            });
        }
        return send;
    }

    function containsAny(values, markers) {
        return values.some(function (value) {
            var haystack = text(value);
            return markers.some(function (marker) { return haystack.indexOf(marker) >= 0; });
        });
    }

    window.__xaptHookSupport = {
        MAX_PARENT_HOPS: MAX_PARENT_HOPS,
        REPORT_RETRIES: REPORT_RETRIES,
        DEBUG_RETRIES: DEBUG_RETRIES,
        text: text,
        cut: cut,
        attribute: attribute,
        propertyOrAttribute: propertyOrAttribute,
        typeOf: typeOf,
        tagOf: tagOf,
        cssPath: cssPath,
        describeElement: describeElement,
        pageFields: pageFields,
        copyOf: copyOf,
        bridgePayload: bridgePayload,
        dataOnly: dataOnly,
        isSubFrame: isSubFrame,
        // The fall-backs of the parent's origin, for engines without an ancestor list.
        parentOriginFrom: parentOriginFrom,
        postToParent: postToParent,
        listenToChildren: listenToChildren,
        report: report,
        relayFromChildren: relayFromChildren,
        debugChannel: debugChannel,
        containsAny: containsAny
    };
})();
