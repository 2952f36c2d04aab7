// Reports the page's uncaught script errors and unhandled promise rejections; failed resource
// loads are not script errors.
(function () {
    "use strict";
    if (window.__xaptErrorHookInstalled)
        return;
    window.__xaptErrorHookInstalled = true;
    var support = window.__xaptHookSupport;
    if (!support)
        return;

    var debug = support.debugChannel({method: "errorHookDebug", retries: 0, withCallback: false});

    function whole(value) {
        return typeof value === "number" && isFinite(value) ? Math.round(value) : 0;
    }

    function describe(reason) {
        if (reason && typeof reason === "object")
            return support.text(reason.message) || support.text(reason);
        return support.text(reason);
    }

    function stackOf(error) {
        return error && typeof error === "object" ? support.text(error.stack) : "";
    }

    function reportError(payload) {
        support.pageFields(payload, false);
        if (payload.message.indexOf("xapt_rule_test=Error") >= 0)
            debug("event", payload);
        if (typeof window.__xaptRuleBridge !== "function")
            return;
        window.__xaptRuleBridge().then(function (bridge) {
            if (!bridge || typeof bridge.reportInjectedError !== "function")
                return;
            try {
                bridge.reportInjectedError(payload.message, payload.stack, payload.source,
                                           payload.line, payload.column, payload.page_url,
                                           payload.page_title, function () {});
            } catch (e) {
                // the page never sees the hook fail
            }
        }, function () {});
    }

    window.addEventListener("error", function (event) {
        if (!event || !(event.message || event.error))
            return;
        reportError({message: support.text(event.message) || describe(event.error),
                     stack: stackOf(event.error),
                     source: support.text(event.filename) || support.text(window.location.href),
                     line: whole(event.lineno), column: whole(event.colno)});
    }, true);

    window.addEventListener("unhandledrejection", function (event) {
        var reason = event ? event.reason : undefined;
        reportError({message: describe(reason), stack: stackOf(reason),
                     source: support.text(window.location.href), line: 0, column: 0});
    }, true);
})();
