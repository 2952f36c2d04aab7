// Describes the page's XMLHttpRequest calls to the rule bridge (scope XHR): an asynchronous
// request may be blocked or have its body rewritten; responses are only reported.
(function () {
    "use strict";
    if (window.__xaptXhrHookInstalled)
        return;
    window.__xaptXhrHookInstalled = true;
    if (typeof window.XMLHttpRequest !== "function")
        return;

    var prototype = XMLHttpRequest.prototype;
    var pageOpen = prototype.open;
    var pageSetRequestHeader = prototype.setRequestHeader;
    var pageSend = prototype.send;
    var TEST_MARKER = "xapt_rule_test=";
    var RESPONSE_TEXT_LIMIT = 65536;

    function lowerType(type) {
        return String(type || "").toLowerCase();
    }

    function isTextResponseType(lower) {
        return lower.indexOf("text/") === 0 || lower.indexOf("json") >= 0
               || lower.indexOf("xml") >= 0 || lower.indexOf("javascript") >= 0;
    }

    function isTextRequestType(type) {
        var lower = lowerType(type);
        return isTextResponseType(lower)
               || lower.indexOf("application/x-www-form-urlencoded") >= 0;
    }

    function safely(read) {
        try {
            return read();
        } catch (error) {
            return "";
        }
    }

    function headerValue(lines, name) {
        return typeof window.__xaptHeaderValue === "function"
            ? window.__xaptHeaderValue(lines, name) : "";
    }

    function absoluteUrl(url) {
        try {
            return new URL(String(url), location.href).href;
        } catch (error) {
            return String(url);
        }
    }

    function requestPayload(record, body) {
        var headers = record.headers.map(function (pair) { return pair[0] + ": " + pair[1]; })
                          .join("\n");
        return window.__xaptNetworkRequestPayload("xhr_phase", record.url, record.method, headers,
                                                  body);
    }

    function ask(payload, timeoutMs) {
        if (typeof window.__xaptAskRuleDecision !== "function")
            return Promise.resolve({block: false, matched: false});
        return window.__xaptAskRuleDecision("xhrRuleDecision", payload, timeoutMs);
    }

    function responseBody(xhr, contentType, url) {
        var lower = lowerType(contentType);
        if (!isTextResponseType(lower) && url.indexOf(TEST_MARKER) < 0)
            return "";
        if (xhr.responseType !== "" && xhr.responseType !== "text")
            return "";
        return safely(function () { return xhr.responseText.slice(0, RESPONSE_TEXT_LIMIT); });
    }

    function reportResponse(xhr) {
        var request = xhr.__xaptXhrPayload;
        if (!request)
            return;
        var payload = Object.assign({}, request);
        var headers = safely(function () {
            return xhr.getAllResponseHeaders().split(/\r?\n/).filter(function (line) {
                return line !== "";
            }).join("\n");
        });
        var contentType = headerValue(headers, "content-type");
        payload.xhr_phase = "response";
        payload.response_url = safely(function () { return xhr.responseURL; })
                               || request.request_url;
        payload.response_status_code = Number(xhr.status) || 0;
        payload.response_status_text = safely(function () { return xhr.statusText; });
        payload.response_headers = headers;
        payload.response_content_type = contentType;
        payload.response_mimetype = contentType.split(";")[0].trim();
        payload.response_body = responseBody(xhr, contentType, payload.response_url);
        payload.has_body = true;
        ask(payload, 400);
    }

    function failRequest(xhr) {
        xhr.dispatchEvent(new ProgressEvent("error"));
        xhr.dispatchEvent(new ProgressEvent("loadend"));
    }

    function report(transforms, result) {
        if (typeof window.__xaptReportBodyTransform === "function")
            window.__xaptReportBodyTransform(transforms, "outbound", result);
    }

    function sendTransformed(xhr, body, payload, transforms) {
        if (typeof window.__xaptTransformRequestBody !== "function") {
            report(transforms, {ok: false, count: 0, error: "XAPT body transformer is unavailable"});
            failRequest(xhr);
            return;
        }
        window.__xaptTransformRequestBody(body, payload.request_content_type, transforms,
                                          isTextRequestType, "XHR")
            .then(function (outcome) {
                report(transforms, outcome.ok ? {ok: true, count: outcome.count, error: ""}
                                              : {ok: false, count: 0, error: outcome.error});
                if (outcome.ok)
                    pageSend.call(xhr, outcome.body);
                else
                    failRequest(xhr);
            });
    }

    prototype.open = function (method, url, async) {
        var previous = this.__xaptXhr;
        this.__xaptXhr = {
            method: String(method || "").toUpperCase() || "GET",
            url: absoluteUrl(url),
            async: async !== false,
            headers: [],
            hooked: previous ? previous.hooked : false
        };
        return pageOpen.apply(this, arguments);
    };

    prototype.setRequestHeader = function (name, value) {
        if (this.__xaptXhr)
            this.__xaptXhr.headers.push([String(name), String(value)]);
        return pageSetRequestHeader.apply(this, arguments);
    };

    // A synchronous request cannot wait for a decision: it is reported and sent at once.
    prototype.send = function (body) {
        var xhr = this;
        var record = xhr.__xaptXhr;
        var args = arguments;
        if (!record)
            return pageSend.apply(xhr, args);
        var payload;
        try {
            payload = requestPayload(record, body);
        } catch (error) {
            // without the support scripts the request goes as the page made it
            return pageSend.apply(xhr, args);
        }
        xhr.__xaptXhrPayload = payload;
        if (!record.hooked) {
            record.hooked = true;
            xhr.addEventListener("loadend", function () { reportResponse(xhr); });
        }
        if (!record.async) {
            ask(payload, 150);
            return pageSend.apply(xhr, args);
        }
        ask(payload, 500).then(function (decision) {
            if (decision.block === true) {
                failRequest(xhr);
                return;
            }
            var transforms = Array.isArray(decision.beforeUploadTransforms)
                ? decision.beforeUploadTransforms : [];
            if (transforms.length)
                sendTransformed(xhr, body, payload, transforms);
            else
                pageSend.apply(xhr, args);
        });
    };
})();
