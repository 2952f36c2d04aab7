// Reports file selections and the submits that upload them; an upload is never stopped.
(function () {
    "use strict";
    if (window.__xaptFileUploadHookInstalled)
        return;
    window.__xaptFileUploadHookInstalled = true;
    var support = window.__xaptHookSupport;
    if (!support)
        return;

    var MARKERS = ["xapt-rule-scope-capability-audit", "xapt-fileupload-",
                   "xapt_rule_test=FileUpload"];
    var debug = support.debugChannel({method: "fileUploadHookDebug",
                                      retries: support.DEBUG_RETRIES});

    function debugIfMarked(message, payload) {
        if (support.containsAny([payload.page_url, payload.file_field_name, payload.file_name,
                                 payload.request_url], MARKERS))
            debug(message, payload);
    }

    var hook = {method: "fileUploadRuleDecision", messageType: "xapt-fileupload-rule-payload",
                retries: support.REPORT_RETRIES, debug: debugIfMarked};

    function isFileInput(element) {
        return support.tagOf(element) === "INPUT" && support.typeOf(element) === "file";
    }

    function hostOf(address) {
        try {
            return new URL(address).hostname;
        } catch (e) {
            return "";
        }
    }

    function extensionOf(name) {
        var dot = name.lastIndexOf(".");
        return dot >= 0 && dot < name.length - 1 ? name.slice(dot + 1).toLowerCase() : "";
    }

    function describeRequest(payload, form) {
        var action = (form && support.text(form.action)) || support.text(window.location.href);
        var method = ((form && support.text(form.method)) || "GET").toUpperCase();
        var enctype = (form && support.propertyOrAttribute(form, "enctype"))
                      || "application/x-www-form-urlencoded";
        payload.form_action = payload.request_url = action;
        payload.form_method = payload.request_method = method;
        payload.form_enctype = payload.request_content_type = enctype;
        payload.request_headers = payload.request_body = payload.remote_ip = "";
        payload.remote_hostname = hostOf(action);
    }

    function describeFiles(payload, input) {
        var files = input.files || [];
        var first = files.length > 0 ? files[0] : null;
        payload.file_present = files.length > 0;
        payload.file_name = first ? support.text(first.name) : "";
        payload.file_size = first ? Number(first.size) || 0 : 0;
        payload.file_type = first ? support.text(first.type) : "";
        payload.file_extension = extensionOf(payload.file_name);
        payload.file_count = files.length;
        payload.file_field_name = support.propertyOrAttribute(input, "name");
        payload.selected_element_path = support.cssPath(input, false);
    }

    function reportInput(input, phase) {
        var payload = support.pageFields({file_upload_phase: phase}, true);
        describeRequest(payload, input.form || input.closest("form"));
        describeFiles(payload, input);
        debugIfMarked(phase, payload);
        support.report(hook, payload);
    }

    support.relayFromChildren(hook);

    document.addEventListener("change", function (event) {
        if (isFileInput(event.target))
            reportInput(event.target, "change");
    }, true);

    document.addEventListener("submit", function (event) {
        var form = event.target;
        if (support.tagOf(form) !== "FORM")
            return;
        Array.prototype.forEach.call(form.elements, function (input) {
            if (isFileInput(input) && input.files && input.files.length > 0)
                reportInput(input, "submit");
        });
    }, true);
})();
