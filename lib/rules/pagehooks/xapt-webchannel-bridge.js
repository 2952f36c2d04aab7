// Finds the host's rule bridge over the Qt web channel of this document's main world and
// asks it for decisions. A document without a channel gets the default decision.
(function () {
    "use strict";
    if (window.__xaptWebChannelBridgeInstalled)
        return;
    window.__xaptWebChannelBridgeInstalled = true;

    var MAX_ATTEMPTS = 80;
    var RETRY_MS = 25;
    var DEFAULT_DECISION_TIMEOUT_MS = 400;
    var connection = null;

    // window.qt is read once per attempt.
    function attempt(resolve, number) {
        var qt = window.qt;
        var transport = qt ? qt.webChannelTransport : undefined;
        var Channel = window.QWebChannel;
        if (transport && typeof Channel === "function") {
            try {
                new Channel(transport, function (channel) {
                    resolve((channel && channel.objects) || null);
                });
                return;
            } catch (e) {
                // tried again below
            }
        }
        if (number >= MAX_ATTEMPTS) {
            resolve(null);
            return;
        }
        setTimeout(function () { attempt(resolve, number + 1); }, RETRY_MS);
    }

    // A connection that found no objects is forgotten, so a later call tries again.
    window.__xaptWebChannelObjects = function () {
        if (connection)
            return connection;
        var current = new Promise(function (resolve) { attempt(resolve, 1); });
        connection = current;
        current.then(function (objects) {
            if (!objects && connection === current)
                connection = null;
        });
        return current;
    };

    function objectNamed(name) {
        return window.__xaptWebChannelObjects().then(function (objects) {
            return (objects && objects[name]) || null;
        }, function () { return null; });
    }

    window.__xaptRuleBridge = function () { return objectNamed("xaptRuleBridge"); };
    window.__xaptTestBridge = function () { return objectNamed("xaptTestBridge"); };

    function defaultDecision() {
        return {block: false, matched: false};
    }

    // Settles once: with the bridge's answer, or the default on time-out or any failure. A
    // late answer changes nothing.
    window.__xaptAskRuleDecision = function (method, payload, timeoutMs) {
        var waitMs = typeof timeoutMs === "number" ? timeoutMs : DEFAULT_DECISION_TIMEOUT_MS;
        return new Promise(function (resolve) {
            var settled = false;
            var timer = setTimeout(function () { settle(null); }, waitMs);
            function settle(answer) {
                if (settled)
                    return;
                settled = true;
                clearTimeout(timer);
                resolve(answer && typeof answer === "object" ? answer : defaultDecision());
            }
            window.__xaptRuleBridge().then(function (bridge) {
                if (settled)
                    return;
                if (!bridge || typeof bridge[method] !== "function") {
                    settle(null);
                    return;
                }
                try {
                    bridge[method](payload, function (answer) { settle(answer); });
                } catch (e) {
                    settle(null);
                }
            }, function () { settle(null); });
        });
    };
})();
