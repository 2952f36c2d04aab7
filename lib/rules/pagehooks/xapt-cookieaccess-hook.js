// Reports every read and write of document.cookie; cookies are never refused.
(function () {
    "use strict";
    if (window.__xaptCookieAccessHookInstalled)
        return;
    window.__xaptCookieAccessHookInstalled = true;
    var support = window.__xaptHookSupport;
    if (!support)
        return;

    var MARKERS = ["xapt-rule-scope-capability-audit", "xapt-cookieaccess-",
                   "xapt_rule_test=CookieAccess"];
    var debug = support.debugChannel({method: "cookieAccessHookDebug", keepPrivate: true,
                                      retries: support.DEBUG_RETRIES});

    function debugIfMarked(message, payload) {
        if (support.containsAny([payload.page_url, payload.request_cookie,
                                 payload.response_set_cookie, payload.cookie_name], MARKERS))
            debug(message, payload);
    }

    var hook = {method: "cookieAccessRuleDecision", messageType: "xapt-cookieaccess-rule-payload",
                retries: support.REPORT_RETRIES, debug: debugIfMarked};

    // "name=value" before the first ";": the name trimmed, the value as written.
    function nameAndValue(pair) {
        var equals = pair.indexOf("=");
        if (equals < 0)
            return {name: pair.trim(), value: ""};
        return {name: pair.slice(0, equals).trim(), value: pair.slice(equals + 1)};
    }

    function firstCookie(cookieText) {
        var cookie = nameAndValue(cookieText.split(";")[0]);
        return {name: cookie.name, value: cookie.value.trim()};
    }

    function parseAssignment(assignment) {
        var parts = assignment.split(";");
        var parsed = nameAndValue(parts[0]);
        parsed.attributes = {};
        parts.slice(1).forEach(function (part) {
            var attribute = nameAndValue(part);
            parsed.attributes[attribute.name.toLowerCase()] = attribute.value.trim();
        });
        return parsed;
    }

    function readPayload(cookieText) {
        var cookie = firstCookie(cookieText);
        return {cookie_operation: "Read", request_cookie: cookieText, response_set_cookie: "",
                cookie_name: cookie.name, cookie_value: cookie.value, cookie_domain: "",
                cookie_path: "", cookie_same_site: "", cookie_secure: false,
                cookie_http_only: false};
    }

    function writePayload(assignment) {
        var parsed = parseAssignment(assignment);
        var cookie = parsed.name ? parsed : firstCookie(assignment);
        var has = function (name) {
            return Object.prototype.hasOwnProperty.call(parsed.attributes, name);
        };
        var value = function (name) { return has(name) ? parsed.attributes[name] : ""; };
        return {cookie_operation: "Write", request_cookie: assignment,
                response_set_cookie: assignment, cookie_name: cookie.name,
                cookie_value: cookie.value, cookie_domain: value("domain"),
                cookie_path: value("path"), cookie_same_site: value("samesite"),
                cookie_secure: has("secure"), cookie_http_only: has("httponly")};
    }

    function reportAccess(payload) {
        support.pageFields(payload, true);
        debugIfMarked("event", payload);
        support.report(hook, payload);
    }

    function cookieOwner() {
        var candidates = [window.Document && Document.prototype,
                          window.HTMLDocument && HTMLDocument.prototype, document];
        for (var i = 0; i < candidates.length; ++i) {
            var descriptor = candidates[i]
                             && Object.getOwnPropertyDescriptor(candidates[i], "cookie");
            if (descriptor)
                return {object: candidates[i], descriptor: descriptor};
        }
        return null;
    }

    support.relayFromChildren(hook);

    var owner = cookieOwner();
    if (!owner || typeof owner.descriptor.get !== "function"
        || typeof owner.descriptor.set !== "function")
        return;
    var nativeGet = owner.descriptor.get;
    var nativeSet = owner.descriptor.set;
    try {
        Object.defineProperty(owner.object, "cookie", {
            configurable: true,
            enumerable: owner.descriptor.enumerable,
            get: function () {
                var cookieText = nativeGet.call(this);
                reportAccess(readPayload(support.text(cookieText)));
                return cookieText;
            },
            set: function (assignment) {
                reportAccess(writePayload(support.text(assignment)));
                nativeSet.call(this, assignment);
            }
        });
    } catch (e) {
        debug("install-failed", support.pageFields({}, true));
    }
})();
