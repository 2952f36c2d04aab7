// Reports every click of the document to the rule bridge; a click is never stopped.
(function () {
    "use strict";
    if (window.__xaptClickHookInstalled)
        return;
    window.__xaptClickHookInstalled = true;
    var support = window.__xaptHookSupport;
    if (!support)
        return;

    var SELECTABLE = "a,button,input,select,textarea,label,[role='button'],[role='link']";
    var PAGE_MARKERS = ["xapt-rule-test-runner", "xapt-rule-scope-capability-audit"];
    var debug = support.debugChannel({method: "clickHookDebug",
                                      messageType: "xapt-click-rule-debug",
                                      keepPrivate: true, fillPageUrl: true,
                                      retries: support.DEBUG_RETRIES});

    function wantsDebug(payload) {
        return support.containsAny([payload.page_url], PAGE_MARKERS)
               || support.containsAny([payload.element_id], ["xapt-click-"]);
    }

    function debugIfMarked(message, payload) {
        if (wantsDebug(payload))
            debug(message, payload);
    }

    var hook = {method: "clickRuleDecision", messageType: "xapt-click-rule-payload",
                retries: support.REPORT_RETRIES, debug: debugIfMarked};

    function targetElement(event) {
        var target = event.target;
        if (target && target.nodeType === 3)
            target = target.parentElement;
        return target && target.nodeType === 1 ? target : null;
    }

    function describeLink(payload, element, link) {
        var subject = element || link;
        payload.element_href = link ? support.text(link.href) : "";
        payload.element_target = support.attribute(element, "target")
                                 || support.attribute(link, "target");
        payload.is_link = !!subject && (support.tagOf(subject) === "A"
                                        || support.attribute(subject, "role") === "link");
    }

    function describeEvent(payload, event) {
        payload.click_count = Number(event.detail) || 0;
        payload.mouse_button = Number(event.button) || 0;
        payload.ctrl_key = event.ctrlKey === true;
        payload.shift_key = event.shiftKey === true;
        payload.alt_key = event.altKey === true;
        payload.meta_key = event.metaKey === true;
    }

    function describeForm(payload, element) {
        var form = element ? element.form || (element.closest && element.closest("form")) : null;
        payload.form_action = form ? support.text(form.action) : "";
        payload.form_method = form ? support.text(form.method).toUpperCase() : "";
        var button = payload.is_button;
        payload.submit_button_text = button ? payload.element_text : "";
        payload.submit_button_type = button ? payload.element_type : "";
    }

    function payloadFor(event) {
        var target = targetElement(event);
        var selected = target && target.closest ? target.closest(SELECTABLE) || target : target;
        var link = selected && selected.closest ? selected.closest("a[href],area[href]") : null;
        var payload = support.describeElement(selected, support.pageFields({}, true));
        describeLink(payload, selected, link);
        describeEvent(payload, event);
        describeForm(payload, selected);
        return payload;
    }

    function onClick(event) {
        var payload = payloadFor(event);
        debugIfMarked("event", payload);
        support.report(hook, payload);
    }

    support.relayFromChildren(hook);

    function listen() {
        if (!document || typeof document.addEventListener !== "function") {
            setTimeout(listen, 25);
            return;
        }
        document.addEventListener("click", onClick, true);
        if (support.containsAny([window.location.href], PAGE_MARKERS))
            debug("installed", {page_url: support.text(window.location.href)});
    }
    listen();
})();
