// Holds every form submission, the page's own submit() calls included, until the rule bridge
// has decided: block it, send the window elsewhere, or rewrite the text fields for the upload.
(function () {
    "use strict";
    if (window.__xaptFormSubmitHookInstalled)
        return;
    window.__xaptFormSubmitHookInstalled = true;
    var support = window.__xaptHookSupport;
    var nativeSubmit = window.HTMLFormElement && HTMLFormElement.prototype.submit;
    if (!support || typeof nativeSubmit !== "function")
        return;

    var DECISION_TIMEOUT_MS = 500;
    var PAYLOAD_TYPE = "xapt-formsubmit-rule-payload";
    var DECISION_TYPE = "xapt-formsubmit-rule-decision";
    var PAGE_MARKERS = ["xapt-rule-test-runner", "xapt-rule-scope-capability-audit"];
    var UNTRANSFORMED = ["file", "checkbox", "radio", "submit", "button", "image", "reset"];
    var debug = support.debugChannel({method: "formSubmitHookDebug",
                                      messageType: "xapt-formsubmit-rule-debug",
                                      keepPrivate: true, fillPageUrl: true,
                                      retries: support.DEBUG_RETRIES});
    var waiting = {};
    var requestCount = 0;

    function wantsDebug(payload) {
        return support.containsAny([payload.page_url], PAGE_MARKERS)
               || support.containsAny([payload.form_id, payload.element_id], ["xapt-formsubmit-"]);
    }

    function debugIfMarked(message, payload) {
        if (wantsDebug(payload))
            debug(message, payload);
    }

    function controlsOf(form) {
        return Array.prototype.slice.call(form.querySelectorAll("input,select,textarea"));
    }

    function metadataOf(control) {
        var names = ["type", "name", "id", "autocomplete", "placeholder", "aria-label"];
        return names.map(function (name) { return support.attribute(control, name); })
                    .join(" ").toLowerCase();
    }

    function mentions(control, words) {
        var metadata = metadataOf(control);
        return words.some(function (word) { return metadata.indexOf(word) >= 0; });
    }

    function joined(controls, valueOf) {
        return support.cut(controls.map(valueOf).filter(function (value) { return value !== ""; })
                                   .join("\n"));
    }

    // Passwords stay in the page: neither "username_value" nor "input_value" carries one.
    function describeControls(payload, controls) {
        var isPassword = function (c) { return support.typeOf(c) === "password"; };
        var ofType = function (type) {
            return controls.some(function (c) { return support.typeOf(c) === type; });
        };
        var user = controls.filter(function (c) {
            return !isPassword(c) && mentions(c, ["username", "user", "login", "email"]);
        })[0];
        payload.username_value = user ? support.cut(user.value) : "";
        payload.password_present = controls.some(isPassword);
        payload.email_present = ofType("email") || controls.some(function (c) {
            return mentions(c, ["email"]);
        });
        payload.otp_present = controls.some(function (c) {
            return mentions(c, ["otp", "one-time-code", "verification"]);
        });
        payload.file_present = ofType("file");
        payload.checkbox_present = ofType("checkbox");
        payload.remember_me_present = controls.some(function (c) {
            return support.typeOf(c) === "checkbox" && mentions(c, ["remember"]);
        });
        payload.csrf_token_present = controls.some(function (c) {
            return mentions(c, ["csrf", "xsrf", "token"]);
        });
        payload.input_name = joined(controls, function (c) { return support.cut(c.name); });
        payload.input_type = joined(controls, support.typeOf);
        payload.input_placeholder = joined(controls, function (c) {
            return support.cut(support.attribute(c, "placeholder"));
        });
        payload.input_autocomplete = joined(controls, function (c) {
            return support.cut(support.attribute(c, "autocomplete"));
        });
        payload.input_value = joined(controls, function (c) {
            return isPassword(c) ? "" : support.cut(c.value);
        });
    }

    function submitterOf(form, submitter) {
        if (submitter)
            return submitter;
        var focused = document.activeElement;
        return focused && focused !== form && form.contains(focused) ? focused : form;
    }

    function payloadFor(form, submitter) {
        var element = submitterOf(form, submitter);
        var payload = support.describeElement(element, support.pageFields({}, true));
        payload.is_main_frame = !support.isSubFrame();
        payload.form_action = support.text(form.action) || support.text(window.location.href);
        payload.form_method = (support.text(form.method) || "GET").toUpperCase();
        payload.form_target = support.propertyOrAttribute(form, "target");
        payload.form_enctype = support.propertyOrAttribute(form, "enctype");
        payload.form_name = support.propertyOrAttribute(form, "name");
        payload.form_id = support.text(form.id);
        payload.form_class = typeof form.className === "string" ? form.className : "";
        var button = support.tagOf(element) !== "FORM" && payload.is_button;
        payload.submit_button_text = button ? payload.element_text : "";
        payload.submit_button_type = button ? payload.element_type : "";
        describeControls(payload, controlsOf(form));
        return payload;
    }

    function defaultDecision() {
        return {block: false, matched: false};
    }

    // What a decision may carry between frames: data of the known keys only.
    function decisionData(decision) {
        if (!decision || typeof decision !== "object")
            return defaultDecision();
        var transforms = Array.isArray(decision.beforeUploadTransforms)
                         ? decision.beforeUploadTransforms : [];
        return {block: !!decision.block, matched: decision.matched === true,
                redirectUrl: support.text(decision.redirectUrl),
                beforeUploadTransforms: transforms.map(support.dataOnly).filter(Boolean)};
    }

    // Only a web address: a script address would run in this document.
    function redirectOf(decision) {
        var address = decision && typeof decision.redirectUrl === "string" ? decision.redirectUrl
                                                                            : "";
        try {
            var url = address ? new URL(address, window.location.href) : null;
            return url && (url.protocol === "http:" || url.protocol === "https:") ? url.href : "";
        } catch (e) {
            return "";
        }
    }

    function askBridge(payload) {
        debugIfMarked("bridge-call", payload);
        if (typeof window.__xaptAskRuleDecision !== "function")
            return Promise.resolve(defaultDecision());
        return window.__xaptAskRuleDecision("formSubmitRuleDecision",
                                            support.bridgePayload(payload), DECISION_TIMEOUT_MS);
    }

    function nextRequestId() {
        requestCount += 1;
        return "xapt-formsubmit-" + Date.now().toString(36) + "-" + requestCount.toString(36);
    }

    // A sub-frame has no channel: its parent asks for it. No answer in time: the default.
    function askParent(payload, hops) {
        var id = nextRequestId();
        var forwarded = support.copyOf(payload);
        forwarded.__xapt_request_id = id;
        forwarded.__xapt_parent_hops = hops;
        return new Promise(function (resolve) {
            var timer = setTimeout(function () { settle(defaultDecision()); },
                                   DECISION_TIMEOUT_MS);
            function settle(decision) {
                if (waiting[id] !== settle)
                    return;
                delete waiting[id];
                clearTimeout(timer);
                resolve(decision);
            }
            waiting[id] = settle;
            try {
                if (support.postToParent({type: PAYLOAD_TYPE, payload: forwarded})) {
                    debugIfMarked("forward-parent", forwarded);
                    return;
                }
            } catch (e) {
                // the default below
            }
            debugIfMarked("forward-parent-failed", forwarded);
            settle(defaultDecision());
        });
    }

    function decide(payload) {
        var hops = (Number(payload.__xapt_parent_hops) || 0) + 1;
        if (support.isSubFrame() && hops <= support.MAX_PARENT_HOPS)
            return askParent(payload, hops);
        return askBridge(payload);
    }

    function transformableFields(form) {
        var fields = Array.prototype.slice.call(form.querySelectorAll("input,textarea"));
        return fields.filter(function (c) {
            return support.tagOf(c) === "TEXTAREA" || UNTRANSFORMED.indexOf(support.typeOf(c)) < 0;
        });
    }

    function restore(changed) {
        changed.forEach(function (change) { change.field.value = change.oldValue; });
    }

    function reportTransform(transforms, ok, count, error) {
        if (typeof window.__xaptReportBodyTransform === "function")
            window.__xaptReportBodyTransform(transforms, "outbound",
                                             {ok: ok, count: count, error: error});
    }

    // Null when a transform failed (reported, the fields put back); else the changed fields.
    function transformFields(form, transforms, payload) {
        var apply = window.__xaptApplyBodyTransforms;
        var changed = [];
        var count = 0;
        var error = typeof apply === "function" ? "" : "XAPT body transformer is unavailable";
        transformableFields(form).some(function (field) {
            var result = error ? null : apply(field.value, transforms);
            if (!result || result.ok !== true) {
                error = error || support.text(result && result.error)
                        || "Form body transform failed";
                return true;
            }
            count += Number(result.count) || 0;
            if (result.text !== field.value) {
                changed.push({field: field, oldValue: field.value});
                field.value = result.text;
            }
            return false;
        });
        if (error) {
            restore(changed);
            reportTransform(transforms, false, 0, error);
            debugIfMarked("transform-failed", payload);
            return null;
        }
        reportTransform(transforms, true, count, "");
        return changed;
    }

    function resume(form, submitter, payload) {
        if (submitter && typeof form.requestSubmit === "function") {
            form.__xaptFormSubmitAllowNext = true;
            setTimeout(function () { form.__xaptFormSubmitAllowNext = false; }, 0);
            try {
                debugIfMarked("submit", payload);
                form.requestSubmit(submitter);
                return;
            } catch (e) {
                form.__xaptFormSubmitAllowNext = false;
            }
        }
        debugIfMarked("direct-submit", payload);
        nativeSubmit.call(form);
    }

    function act(form, submitter, payload, decision) {
        if (decision && decision.block) {
            debugIfMarked("blocked", payload);
            return;
        }
        var redirect = redirectOf(decision);
        if (redirect) {
            debugIfMarked("redirect", payload);
            window.location.assign(redirect);
            return;
        }
        var transforms = decision && Array.isArray(decision.beforeUploadTransforms)
                         ? decision.beforeUploadTransforms : [];
        var changed = transforms.length ? transformFields(form, transforms, payload) : [];
        if (!changed)
            return;
        resume(form, submitter, payload);
        // The submission has read the values by the next task.
        if (changed.length)
            setTimeout(function () { restore(changed); }, 0);
    }

    function hold(form, submitter) {
        var payload = payloadFor(form, submitter);
        debugIfMarked("event", payload);
        decide(payload).then(function (decision) { act(form, submitter, payload, decision); });
    }

    document.addEventListener("submit", function (event) {
        var form = event.target;
        if (support.tagOf(form) !== "FORM")
            return;
        if (form.__xaptFormSubmitAllowNext) {
            form.__xaptFormSubmitAllowNext = false;
            return;
        }
        event.preventDefault();
        hold(form, event.submitter || null);
    }, true);

    HTMLFormElement.prototype.submit = function () {
        if (this.__xaptFormSubmitAllowNext) {
            this.__xaptFormSubmitAllowNext = false;
            return nativeSubmit.call(this);
        }
        hold(this, null);
    };

    // A child frame's question: ask on its behalf and answer that window alone.
    support.listenToChildren(PAYLOAD_TYPE, function (data, event) {
        var payload = support.dataOnly(data.payload);
        if (!payload || typeof payload.__xapt_request_id !== "string")
            return;
        var id = payload.__xapt_request_id;
        var source = event.source;
        var origin = event.origin;
        debugIfMarked("parent-received", payload);
        decide(payload).then(function (decision) {
            try {
                source.postMessage({type: DECISION_TYPE, requestId: id,
                                    decision: decisionData(decision)},
                                   origin);
            } catch (e) {
                // an opaque child origin: the child takes the default
            }
        });
    });

    window.addEventListener("message", function (event) {
        var data = event.data;
        if (!data || typeof data !== "object" || data.type !== DECISION_TYPE
            || event.source !== window.parent || window.parent === window)
            return;
        var settle = waiting[data.requestId];
        if (typeof settle === "function")
            settle(decisionData(data.decision));
    }, true);

    if (document && document.addEventListener
        && support.containsAny([window.location.href], PAGE_MARKERS))
        debug("installed", {page_url: support.text(window.location.href)});
})();
