// Reports every call of the Web Storage methods; each then behaves as before.
(function () {
    "use strict";
    if (window.__xaptStorageAccessHookInstalled)
        return;
    window.__xaptStorageAccessHookInstalled = true;
    var support = window.__xaptHookSupport;
    var prototype = window.Storage && Storage.prototype;
    if (!support || !prototype)
        return;

    var MARKERS = ["xapt-rule-scope-capability-audit", "xapt-storageaccess-",
                   "xapt_rule_test=StorageAccess"];
    var debug = support.debugChannel({method: "storageAccessHookDebug",
                                      retries: support.DEBUG_RETRIES});
    var nativeGetItem = prototype.getItem;

    function debugIfMarked(message, payload) {
        if (support.containsAny([payload.page_url, payload.storage_key, payload.storage_value],
                                MARKERS))
            debug(message, payload);
    }

    var hook = {method: "storageAccessRuleDecision",
                messageType: "xapt-storageaccess-rule-payload",
                retries: support.REPORT_RETRIES, debug: debugIfMarked};

    // Reading a storage of an opaque origin throws.
    function isStorage(storage, name) {
        try {
            return storage === window[name];
        } catch (e) {
            return false;
        }
    }

    function storageType(storage) {
        if (isStorage(storage, "localStorage"))
            return "localStorage";
        return isStorage(storage, "sessionStorage") ? "sessionStorage" : "Storage";
    }

    function reportCall(storage, operation, key, value) {
        var payload = support.pageFields({}, true);
        payload.storage_type = storageType(storage);
        payload.storage_key = support.text(key);
        payload.storage_value = support.text(value);
        payload.storage_operation = operation;
        debugIfMarked("event", payload);
        support.report(hook, payload);
    }

    // before(storage, args): [key, value] to report before the call; after(storage, args,
    // result): the same after it.
    function wrap(name, before, after) {
        var original = prototype[name];
        if (typeof original !== "function")
            return;
        prototype[name] = function () {
            var reported = before ? before(this, arguments) : null;
            if (reported)
                reportCall(this, name, reported[0], reported[1]);
            var result = original.apply(this, arguments);
            reported = after ? after(this, arguments, result) : null;
            if (reported)
                reportCall(this, name, reported[0], reported[1]);
            return result;
        };
    }

    function valueBefore(storage, key) {
        return typeof nativeGetItem === "function" ? nativeGetItem.call(storage, key) : "";
    }

    support.relayFromChildren(hook);

    wrap("setItem", function (storage, args) { return [args[0], args[1]]; }, null);
    wrap("getItem", null, function (storage, args, result) { return [args[0], result]; });
    wrap("removeItem", function (storage, args) {
        return [args[0], valueBefore(storage, args[0])];
    }, null);
    wrap("clear", function () { return ["", ""]; }, null);
    wrap("key", null, function (storage, args, result) { return [args[0], result]; });
})();
