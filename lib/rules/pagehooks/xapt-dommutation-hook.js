// Reports the document's changes in batches, keeping only the newest when the page changes
// faster than the reports go out.
(function () {
    "use strict";
    if (window.__xaptDomMutationHookInstalled)
        return;
    window.__xaptDomMutationHookInstalled = true;
    var support = window.__xaptHookSupport;
    if (!support || typeof window.MutationObserver !== "function")
        return;

    var QUEUE_LIMIT = 80;
    var BATCH_SIZE = 10;
    var FIRST_FLUSH_MS = 20;
    var NEXT_FLUSH_MS = 50;
    var queue = [];
    var flushPending = false;
    var hook = {method: "domMutationRuleDecision", retries: 0};

    function elementOf(node) {
        if (!node)
            return null;
        return node.nodeType === 1 ? node : node.parentElement;
    }

    function selectedNode(record) {
        if (record.type !== "childList")
            return record.target;
        return record.addedNodes[0] || record.removedNodes[0] || record.target;
    }

    function nodeText(node) {
        return node ? support.cut(node.textContent) : "";
    }

    // A password field's value attribute is its value: it stays in the page.
    function isPasswordValue(record) {
        return record.type === "attributes" && record.attributeName === "value"
               && support.tagOf(record.target) === "INPUT"
               && support.typeOf(record.target) === "password";
    }

    function newValueOf(record, selected) {
        if (record.type === "attributes")
            return support.cut(record.target.getAttribute(record.attributeName));
        if (record.type === "characterData")
            return nodeText(record.target);
        return record.addedNodes.length > 0 ? nodeText(record.addedNodes[0]) : nodeText(selected);
    }

    function payloadFor(record) {
        var selected = elementOf(selectedNode(record));
        var secret = isPasswordValue(record);
        var payload = support.pageFields({mutation_type: record.type}, false);
        payload.element_tag = support.tagOf(selected);
        payload.element_id = selected ? support.text(selected.id) : "";
        payload.element_class = selected && typeof selected.className === "string"
                                ? selected.className : support.attribute(selected, "class");
        payload.selected_element_path = support.cssPath(selected, true);
        payload.target_path = support.cssPath(elementOf(record.target), true);
        payload.added_nodes_count = record.addedNodes ? record.addedNodes.length : 0;
        payload.removed_nodes_count = record.removedNodes ? record.removedNodes.length : 0;
        payload.attribute_name = record.type === "attributes" ? support.text(record.attributeName)
                                                              : "";
        payload.old_value = secret ? "" : support.cut(record.oldValue);
        payload.new_value = secret ? "" : newValueOf(record, selected);
        return payload;
    }

    function flush() {
        var batch = queue.splice(0, BATCH_SIZE);
        batch.forEach(function (payload) { support.report(hook, payload); });
        flushPending = queue.length > 0;
        if (flushPending)
            setTimeout(flush, NEXT_FLUSH_MS);
    }

    function enqueue(records) {
        records.forEach(function (record) { queue.push(payloadFor(record)); });
        if (queue.length > QUEUE_LIMIT)
            queue.splice(0, queue.length - QUEUE_LIMIT);
        if (!flushPending && queue.length > 0) {
            flushPending = true;
            setTimeout(flush, FIRST_FLUSH_MS);
        }
    }

    // Before the document element exists, the document itself: a page hidden from view
    // runs its timers late, and a retry would miss what the parser and early scripts do.
    new MutationObserver(enqueue).observe(document.documentElement || document, {
        childList: true, attributes: true, characterData: true, subtree: true,
        attributeOldValue: true, characterDataOldValue: true});
})();
