// Rewrites bodies inside the page as the native body transformer does on disk, and reports
// what it did to the rule bridge. Also the body handling the network hooks share.
(function () {
    "use strict";
    if (typeof window.__xaptApplyBodyTransforms === "function")
        return;

    var SYNTAX_CHARACTERS = /[.*+?^${}()|[\]\\]/g;

    function asText(value) {
        return value === undefined || value === null ? "" : String(value);
    }

    function messageOf(error) {
        return error && error.message !== undefined ? String(error.message) : String(error);
    }

    function failed(source, count, error) {
        return {ok: false, text: source, count: count, error: error};
    }

    // Replacements are taken literally: a function replacer never expands $1 or $&.
    window.__xaptApplyBodyTransforms = function (source, transforms) {
        var original = asText(source);
        var text = original;
        var count = 0;
        var list = Array.isArray(transforms) ? transforms : [];
        for (var i = 0; i < list.length; ++i) {
            var transform = list[i] || {};
            var pattern = asText(transform.pattern);
            if (pattern === "")
                return failed(original, count, "Transform pattern is empty");
            var mode = (asText(transform.mode) || "exact").toLowerCase();
            var flags = transform.caseSensitive === false ? "giu" : "gu";
            var replacement = asText(transform.replacement);
            try {
                var expression = new RegExp(
                    mode === "regex" ? pattern : pattern.replace(SYNTAX_CHARACTERS, "\\$&"), flags);
                text = text.replace(expression, function () {
                    ++count;
                    return replacement;
                });
            } catch (error) {
                return failed(original, count, messageOf(error));
            }
        }
        return {ok: true, text: text, count: count, error: ""};
    };

    window.__xaptReportBodyTransform = function (transforms, direction, result) {
        if (!Array.isArray(transforms) || transforms.length === 0)
            return;
        if (typeof window.__xaptRuleBridge !== "function")
            return;
        var outcome = result || {};
        try {
            window.__xaptRuleBridge().then(function (bridge) {
                if (!bridge || typeof bridge.bodyTransformResult !== "function")
                    return;
                bridge.bodyTransformResult(transforms, asText(direction), outcome.ok === true,
                                           Number(outcome.count) || 0, asText(outcome.error),
                                           function () {});
            }).catch(function () {});
        } catch (error) {
            // a report never disturbs the page
        }
    };

    // A request body as the rule payloads describe it.
    window.__xaptBodyText = function (body) {
        try {
            if (body === undefined || body === null)
                return "";
            if (typeof body === "string")
                return body;
            if (body instanceof URLSearchParams)
                return body.toString();
            if (body instanceof FormData) {
                var pairs = [];
                body.forEach(function (value, name) {
                    pairs.push(name + "=" + (typeof value === "string" ? value : value.name));
                });
                return pairs.join("&");
            }
            if (body instanceof Blob)
                return "[blob size=" + body.size + " type=" + body.type + "]";
            if (body instanceof ArrayBuffer)
                return "[arraybuffer byteLength=" + body.byteLength + "]";
            if (ArrayBuffer.isView(body))
                return "[arraybuffer-view byteLength=" + body.byteLength + "]";
            return String(body);
        } catch (error) {
            return "";
        }
    };

    // The value of the first "name: value" line of that name (any case), trimmed.
    window.__xaptHeaderValue = function (lines, name) {
        var wanted = String(name).toLowerCase();
        var list = asText(lines).split("\n");
        for (var i = 0; i < list.length; ++i) {
            var colon = list[i].indexOf(":");
            if (colon > 0 && list[i].slice(0, colon).trim().toLowerCase() === wanted)
                return list[i].slice(colon + 1).trim();
        }
        return "";
    };

    // The request phase of a fetch or XHR payload; phaseKey is "fetch_phase" or "xhr_phase".
    window.__xaptNetworkRequestPayload = function (phaseKey, url, method, headers, body) {
        var text = window.__xaptBodyText(body);
        var cookie = "";
        try {
            cookie = document.cookie;
        } catch (error) {
            // a document without cookies reports none
        }
        var payload = {};
        payload[phaseKey] = "request";
        return Object.assign(payload, {
            page_title: document.title,
            page_url: location.href,
            request_url: url,
            request_method: method,
            request_headers: headers,
            request_body: text,
            request_content_type: window.__xaptHeaderValue(headers, "content-type"),
            request_user_agent: navigator.userAgent,
            request_referer: document.referrer || location.href,
            request_cookie: cookie,
            remote_ip: "",
            has_body: text !== "",
            response_url: "",
            response_status_text: "",
            response_headers: "",
            response_body: "",
            response_mimetype: "",
            response_content_type: "",
            response_status_code: null
        });
    };

    function transformText(text, transforms, prefix) {
        var result = window.__xaptApplyBodyTransforms(text, transforms);
        if (!result.ok)
            return {ok: false, error: prefix + result.error};
        return {ok: true, text: result.text, count: result.count};
    }

    function transformForm(form, transforms, word) {
        var copy = new FormData();
        var count = 0;
        var failure = null;
        form.forEach(function (value, name) {
            if (failure)
                return;
            if (typeof value !== "string") {
                copy.append(name, value, value.name);
                return;
            }
            var result = transformText(value, transforms, "XAPT could not transform " + word
                                                              + " form: ");
            if (!result.ok) {
                failure = result;
                return;
            }
            count += result.count;
            copy.append(name, result.text);
        });
        return failure || {ok: true, body: copy, count: count};
    }

    function withBody(result, makeBody) {
        return result.ok ? {ok: true, body: makeBody(result.text), count: result.count} : result;
    }

    function transformBlob(blob, contentType, transforms, isText, word) {
        if (!isText(blob.type || contentType))
            return Promise.resolve({ok: false, error: "XAPT refused to transform a non-text "
                                                          + word + " Blob"});
        var prefix = "XAPT could not transform " + word + " Blob: ";
        return blob.text().then(function (text) {
            return withBody(transformText(text, transforms, prefix), function (changed) {
                return new Blob([changed], {type: blob.type});
            });
        }, function (error) { return {ok: false, error: prefix + messageOf(error)}; });
    }

    function transformBuffer(buffer, contentType, transforms, isText, word) {
        if (!isText(contentType))
            return {ok: false, error: "XAPT refused to transform a non-text " + word + " buffer"};
        var prefix = "XAPT could not transform " + word + " buffer: ";
        var text;
        try {
            text = new TextDecoder("utf-8", {fatal: true}).decode(buffer);
        } catch (error) {
            return {ok: false, error: prefix + messageOf(error)};
        }
        return withBody(transformText(text, transforms, prefix), function (changed) {
            return new TextEncoder().encode(changed);
        });
    }

    // The network hooks' body rewrite: a promise of {ok, body, count} or {ok: false, error},
    // the error being the message of the TypeError the page is to see. word: "fetch", "XHR".
    window.__xaptTransformRequestBody = function (body, contentType, transforms, isText, word) {
        var bodyPrefix = "XAPT could not transform " + word + " body: ";
        if (typeof body === "string")
            return Promise.resolve(withBody(transformText(body, transforms, bodyPrefix),
                                            function (text) { return text; }));
        if (body instanceof URLSearchParams)
            return Promise.resolve(withBody(transformText(body.toString(), transforms, bodyPrefix),
                                            function (text) { return new URLSearchParams(text); }));
        if (body instanceof FormData)
            return Promise.resolve(transformForm(body, transforms, word));
        if (body instanceof Blob)
            return transformBlob(body, contentType, transforms, isText, word);
        if (body instanceof ArrayBuffer || ArrayBuffer.isView(body))
            return Promise.resolve(transformBuffer(body, contentType, transforms, isText, word));
        return Promise.resolve({ok: false, error: "XAPT cannot safely transform this " + word
                                                      + " body type"});
    };
})();
