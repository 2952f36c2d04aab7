// Describes the page's fetch calls to the rule bridge (scope Fetch) and carries out its
// decision: block the call, rewrite the body it sends or the body it receives.
(function () {
    "use strict";
    if (window.__xaptFetchHookInstalled)
        return;
    window.__xaptFetchHookInstalled = true;
    if (typeof window.fetch !== "function")
        return;

    var pageFetch = window.fetch;
    var TEST_MARKER = "xapt_rule_test=";
    var DROPPED_RESPONSE_HEADERS = ["content-length", "content-encoding", "etag", "content-md5"];

    function isTextType(type) {
        var lower = String(type || "").toLowerCase();
        return lower.indexOf("text/") === 0 || lower.indexOf("json") >= 0
               || lower.indexOf("xml") >= 0 || lower.indexOf("javascript") >= 0
               || lower.indexOf("application/x-www-form-urlencoded") >= 0;
    }

    function messageOf(error) {
        return error && error.message !== undefined ? String(error.message) : String(error);
    }

    function headerLines(headers) {
        var lines = [];
        try {
            headers.forEach(function (value, name) { lines.push(name + ": " + value); });
        } catch (error) {
            return "";
        }
        return lines.join("\n");
    }

    function headerValue(lines, name) {
        return typeof window.__xaptHeaderValue === "function"
            ? window.__xaptHeaderValue(lines, name) : "";
    }

    function safely(read) {
        try {
            return read();
        } catch (error) {
            return "";
        }
    }

    function requestHeaders(input, init) {
        return safely(function () {
            var headers = new Headers(input instanceof Request ? input.headers : undefined);
            if (init && init.headers !== undefined && init.headers !== null) {
                new Headers(init.headers).forEach(function (value, name) {
                    headers.set(name, value);
                });
            }
            return headerLines(headers);
        });
    }

    function requestUrl(input) {
        if (input instanceof Request)
            return input.url;
        try {
            return new URL(String(input), location.href).href;
        } catch (error) {
            return String(input);
        }
    }

    function requestMethod(input, init) {
        var method = init && init.method ? init.method
                     : input instanceof Request ? input.method : "GET";
        return String(method).toUpperCase();
    }

    function requestPayload(input, init) {
        return window.__xaptNetworkRequestPayload("fetch_phase", requestUrl(input),
                                                  requestMethod(input, init),
                                                  requestHeaders(input, init),
                                                  init ? init.body : undefined);
    }

    function responsePayload(request, response) {
        var payload = Object.assign({}, request);
        var headers = headerLines(response.headers);
        var contentType = headerValue(headers, "content-type");
        payload.fetch_phase = "response";
        payload.response_url = response.url || request.request_url;
        payload.response_status_code = Number(response.status) || 0;
        payload.response_status_text = response.statusText || "";
        payload.response_headers = headers;
        payload.response_body = "";
        payload.response_mimetype = contentType.split(";")[0].trim();
        payload.response_content_type = contentType;
        payload.has_body = true;
        return payload;
    }

    function ask(payload, timeoutMs) {
        if (typeof window.__xaptAskRuleDecision !== "function")
            return Promise.resolve({block: false, matched: false});
        return window.__xaptAskRuleDecision("fetchRuleDecision", payload, timeoutMs);
    }

    function transformList(value) {
        return Array.isArray(value) ? value : [];
    }

    function report(transforms, direction, result) {
        if (typeof window.__xaptReportBodyTransform === "function")
            window.__xaptReportBodyTransform(transforms, direction, result);
    }

    function applyTransforms(text, transforms) {
        if (typeof window.__xaptApplyBodyTransforms !== "function")
            return {ok: false, text: text, count: 0, error: "XAPT body transformer is unavailable"};
        return window.__xaptApplyBodyTransforms(text, transforms);
    }

    function refused(message) {
        return Promise.resolve({ok: false, error: message});
    }

    function transformInitBody(input, init, payload, transforms) {
        if (typeof window.__xaptTransformRequestBody !== "function")
            return refused("XAPT body transformer is unavailable");
        return window.__xaptTransformRequestBody(init.body, payload.request_content_type,
                                                 transforms, isTextType, "fetch")
            .then(function (outcome) {
                if (!outcome.ok)
                    return outcome;
                var copy = Object.assign({}, init, {body: outcome.body});
                return {ok: true, count: outcome.count, args: [input, copy]};
            });
    }

    function transformRequestObject(request, init, payload, transforms) {
        var type = request.headers.get("content-type") || payload.request_content_type;
        if (!isTextType(type) && request.url.indexOf(TEST_MARKER) < 0)
            return refused("XAPT refused to transform a non-text Request body");
        var prefix = "XAPT could not transform Request body: ";
        return request.clone().text().then(function (text) {
            var result = applyTransforms(text, transforms);
            if (!result.ok)
                return {ok: false, error: prefix + result.error};
            var rebuilt = new Request(request, {body: result.text});
            return {ok: true, count: result.count, args: init === undefined ? [rebuilt]
                                                                            : [rebuilt, init]};
        }, function (error) { return {ok: false, error: prefix + messageOf(error)}; });
    }

    // The arguments to send with, once the request transforms are done and reported.
    function transformedArguments(input, init, payload, transforms) {
        var outcome;
        if (init && Object.prototype.hasOwnProperty.call(init, "body"))
            outcome = transformInitBody(input, init, payload, transforms);
        else if (input instanceof Request && input.method !== "GET" && input.method !== "HEAD")
            outcome = transformRequestObject(input, init, payload, transforms);
        else
            outcome = refused("XAPT translate rule matched a fetch request without a body");
        return outcome.then(function (result) {
            report(transforms, "outbound", result.ok ? {ok: true, count: result.count, error: ""}
                                                     : {ok: false, count: 0, error: result.error});
            if (!result.ok)
                throw new TypeError(result.error);
            return result.args;
        });
    }

    function rebuiltResponse(response, text) {
        var headers = new Headers();
        response.headers.forEach(function (value, name) {
            if (DROPPED_RESPONSE_HEADERS.indexOf(name.toLowerCase()) < 0)
                headers.append(name, value);
        });
        var copy = new Response(text, {status: response.status, statusText: response.statusText,
                                       headers: headers});
        ["url", "redirected", "type"].forEach(function (name) {
            try {
                Object.defineProperty(copy, name, {value: response[name]});
            } catch (error) {
                // left as the browser made it
            }
        });
        return copy;
    }

    function refuseInbound(transforms, message) {
        report(transforms, "inbound", {ok: false, count: 0, error: message});
        throw new TypeError(message);
    }

    // Without receive transforms the page gets what the server sent.
    function withoutBody(response, payload, message) {
        return ask(payload, 250).then(function (decision) {
            var transforms = transformList(decision.onReceiveTransforms);
            return transforms.length ? refuseInbound(transforms, message) : response;
        });
    }

    function withBody(response, payload, text) {
        payload.response_body = text;
        payload.has_body = text !== "";
        return ask(payload, 800).then(function (decision) {
            var transforms = transformList(decision.onReceiveTransforms);
            if (!transforms.length)
                return response;
            var result = applyTransforms(text, transforms);
            report(transforms, "inbound", result);
            if (!result.ok)
                throw new TypeError("XAPT could not transform fetch response: " + result.error);
            return rebuiltResponse(response, result.text);
        });
    }

    function received(response, request) {
        var payload = responsePayload(request, response);
        if (!isTextType(payload.response_content_type)
            && payload.response_url.indexOf(TEST_MARKER) < 0)
            return withoutBody(response, payload,
                               "XAPT refused to transform a non-text fetch response");
        var text;
        try {
            text = response.clone().text();
        } catch (error) {
            text = Promise.reject(error);
        }
        return text.then(function (body) { return withBody(response, payload, body); },
                         function () {
                             return withoutBody(response, payload, "XAPT could not inspect the "
                                                + "fetch response before translation");
                         });
    }

    window.fetch = function (input, init) {
        var args = Array.prototype.slice.call(arguments);
        var payload;
        try {
            payload = requestPayload(input, init);
        } catch (error) {
            return pageFetch.apply(window, args);
        }
        return ask(payload, 500).then(function (decision) {
            if (decision.block === true)
                throw new TypeError("XAPT blocked fetch request");
            var transforms = transformList(decision.beforeUploadTransforms);
            return transforms.length ? transformedArguments(input, init, payload, transforms)
                                     : args;
        }).then(function (callArgs) {
            return pageFetch.apply(window, callArgs);
        }).then(function (response) {
            return received(response, payload);
        });
    };
})();
