// The consent reactor of one frame and attempt. It recognises a consent dialog
// with the package's detectors, and on `run` clicks the single accept-all or
// reject-all control that the package's overrides name, checks that the dialog
// went away and reports the click on the console. It never runs a rule's own
// consent actions. Runs in an isolated world: the page cannot see it.
function createConsentReactor(config, definitions, directButtons) {
    const SCAN_DEBOUNCE_MS = 150;
    const RESCAN_AFTER_MS = 500;
    const CLICK_PAUSE_MS = 100;
    const GONE_POLL_MS = 100;
    const CONFIRM_WAIT_MS = 250;
    const DEFAULT_HANDLING_MS = 10000;
    const MAX_STEPS = 2000;
    const MAX_MATCH_ERRORS = 8;
    const MAX_CLICKS = 1;
    const MAX_LABELS = 256;
    const MAX_LABEL_CODE_POINTS = 256;
    const REPORT_LABEL_UNITS = 160;
    const CONTROL_SELECTOR = "button, input[type=button], input[type=submit], [role=button]";
    const OBSERVED_ATTRIBUTES = ["class", "style", "hidden", "aria-hidden", "open"];
    const SPACE_RUNS = new RegExp("[\\u0009-\\u000D\\u0020\\u0085\\u00A0\\u1680\\u2000-\\u200A"
        + "\\u2028\\u2029\\u202F\\u205F\\u3000\\uFEFF]+", "g");
    const TEXT_PSEUDO_CLASSES = new RegExp(":(?:contains|has-text|text|text-is|text-matches"
        + "|nth-child|nth-last-child|nth-of-type|nth-last-of-type|first-child|last-child"
        + "|first-of-type|last-of-type)\\b", "i");
    const LABEL_ATTRIBUTE_TEST = new RegExp("\\[\\s*(?:aria-label|aria-labelledby|title|alt|value"
        + "|data-label|data-text|data-title)\\b", "i");
    const ENGINE_PREFIX = /^\s*(?:text|xpath)\s*=/i;

    const state = {phase: "searching", rule: "", clicks: 0, reason: "", matchErrors: []};
    const labelSet = config.action === 1 ? "accept" : config.action === 2 ? "reject" : "";
    const oppositeSet = labelSet === "accept" ? "reject" : labelSet === "reject" ? "accept" : "";
    const rules = buildRules(definitions);
    const pauses = new Set();
    let closed = false;
    let observer = null;
    let scanTimer = null;
    let searchTimer = null;
    let handlingTimer = null;
    let lastScan = -Infinity;
    let steps = 0;
    let selected = null;

    function buildRules(all) {
        const list = [];
        for (const name of Object.keys(all || {})) {
            const definition = all[name];
            if (name === "$schema" || !definition || !definition.detectors)
                continue;
            const detectors = definition.detectors.map(detector => new Detector(detector));
            list.push({name, detectors, invalid: false});
        }
        return list;
    }

    function status() {
        const stale = performance.now() - lastScan >= RESCAN_AFTER_MS;
        if (!closed && state.phase === "searching" && stale)
            scan();
        return {phase: state.phase, rule: state.rule, clicks: state.clicks, reason: state.reason,
                matchErrors: state.matchErrors.slice()};
    }

    function messageOf(error) {
        return error && error.message !== undefined ? String(error.message) : String(error);
    }

    // ----- searching

    function schedule(delay) {
        if (closed || scanTimer !== null || state.phase !== "searching")
            return;
        scanTimer = setTimeout(() => {
            scanTimer = null;
            scan();
        }, delay);
    }

    function onContentLoaded() {
        schedule(SCAN_DEBOUNCE_MS);
    }

    function scan() {
        if (closed || state.phase !== "searching")
            return;
        lastScan = performance.now();
        let unsupported = null;
        for (const rule of rules) {
            if (rule.invalid)
                continue;
            let shown;
            try {
                Tools.setBase(null);
                shown = isRuleShown(rule);
            } catch (error) {
                rule.invalid = true;
                if (state.matchErrors.length < MAX_MATCH_ERRORS)
                    state.matchErrors.push(rule.name + ": " + messageOf(error));
                continue;
            }
            if (!shown)
                continue;
            if (isSupported(rule.name)) {
                select(rule);
                return;
            }
            if (unsupported === null)
                unsupported = rule;
        }
        if (unsupported !== null)
            select(unsupported);
    }

    function select(rule) {
        selected = rule;
        state.rule = rule.name;
        state.phase = "candidate";
        disconnectObserver();
    }

    function isSupported(name) {
        if (!labelSet)
            return false;
        const entry = overrideEntry(name);
        const fallback = entry.textFallback;
        return entry[labelSet] !== undefined
            || (isPlainObject(fallback) && Array.isArray(fallback[labelSet]));
    }

    function overrideEntry(name) {
        const entries = directButtons && isPlainObject(directButtons.rules)
            ? directButtons.rules : {};
        const entry = Object.prototype.hasOwnProperty.call(entries, name) ? entries[name] : null;
        return isPlainObject(entry) ? entry : {};
    }

    function isPlainObject(value) {
        return value !== null && typeof value === "object" && !Array.isArray(value);
    }

    // ----- recognising the dialog

    function isRuleShown(rule) {
        return rule.detectors.some(isDetectorShown);
    }

    function isDetectorShown(detector) {
        if (!detector.detect() || !detector.isShowing())
            return false;
        const checked = cssShowingTargets(detector)
            .filter(matcher => matcher.target.displayFilter !== false);
        if (!checked.length)
            return true;
        return checked.some(matcher => Tools.find(matcher, true)
            .some(found => isVisible(found.target)));
    }

    function cssShowingTargets(detector) {
        return detector.showingMatchers.map(matcher => matcher.config)
            .filter(matcher => matcher && matcher.type === "css" && matcher.target);
    }

    function isVisible(element) {
        if (!element || !element.isConnected || element.getClientRects().length === 0)
            return false;
        const style = getComputedStyle(element);
        if (style.visibility === "hidden" || style.display === "none"
            || Number(style.opacity) === 0)
            return false;
        if (typeof element.checkVisibility === "function"
            && !element.checkVisibility({checkOpacity: true, checkVisibilityCSS: true}))
            return false;
        return true;
    }

    function isEnabled(element) {
        if (!isVisible(element))
            return false;
        for (let node = element; node; node = parentAcrossBoundaries(node)) {
            if (node.hasAttribute("hidden") || node.disabled === true
                || node.matches(":disabled, [inert], [hidden]")
                || node.getAttribute("aria-disabled") === "true"
                || node.getAttribute("aria-hidden") === "true")
                return false;
            const style = getComputedStyle(node);
            if (style.display === "none" || style.visibility === "hidden"
                || style.visibility === "collapse" || Number(style.opacity) === 0)
                return false;
        }
        return true;
    }

    // Parent element, else a shadow root's host, else the frame element that
    // holds the document (null across origins).
    function parentAcrossBoundaries(node) {
        if (node.parentElement)
            return node.parentElement;
        const root = node.getRootNode();
        if (root && root.host)
            return root.host;
        try {
            return root && root.defaultView ? root.defaultView.frameElement : null;
        } catch (error) {
            return null;
        }
    }

    // ----- choosing the control

    function normalizeLabel(text) {
        return String(text).normalize("NFC").replace(SPACE_RUNS, " ").replace(/^ | $/g, "");
    }

    function fallbackLabels(entry) {
        const fallback = entry.textFallback;
        if (fallback === undefined)
            return {};
        const invalid = () => { throw new Error("invalid-text-fallback"); };
        if (!isPlainObject(fallback))
            invalid();
        const names = Object.keys(fallback);
        if (!names.length || names.some(name => name !== "accept" && name !== "reject"))
            invalid();
        const lists = {};
        for (const name of names) {
            const list = fallback[name];
            if (!Array.isArray(list) || list.length < 1 || list.length > MAX_LABELS)
                invalid();
            const labels = list.map(text => (typeof text === "string"
                ? normalizeLabel(text) : invalid()));
            for (const [index, label] of labels.entries()) {
                const length = [...label].length;
                if (length < 1 || length > MAX_LABEL_CODE_POINTS || labels.indexOf(label) !== index)
                    invalid();
            }
            lists[name] = labels;
        }
        const shared = lists.accept && lists.reject
            && lists.accept.some(label => lists.reject.includes(label));
        if (shared)
            invalid();
        return lists;
    }

    // Text-bound and position-bound selectors are refused: text is matched
    // only through the exact label lists.
    function isStructuralSelector(selector) {
        if (typeof selector !== "string" || !selector.trim())
            return false;
        if (selector.includes("\\") || selector.includes("/*")
            || /[\u0000-\u001F\u007F]/.test(selector))
            return false;
        return !TEXT_PSEUDO_CLASSES.test(selector) && !LABEL_ATTRIBUTE_TEST.test(selector)
            && !ENGINE_PREFIX.test(selector);
    }

    function directControl() {
        if (!labelSet)
            throw new Error("invalid-consent-action");
        const entry = overrideEntry(state.rule);
        const chosen = entry[labelSet];
        const opposite = entry[oppositeSet];
        const labels = fallbackLabels(entry);
        const chosenLabels = labels[labelSet] || [];
        const oppositeLabels = labels[oppositeSet] || [];
        const unsupported = "unsupported-direct-" + labelSet + "-all-selector";
        const unsafe = selector => selector !== undefined && !isStructuralSelector(selector);
        if (unsafe(chosen) || unsafe(opposite))
            throw new Error(unsupported);
        if (chosen === undefined && !chosenLabels.length)
            throw new Error(unsupported);
        const found = collect(controlRoots(entry), chosen, opposite);
        for (const element of found.chosen) {
            if (found.opposite.has(element))
                throw new Error("overlapping-direct-" + labelSet + "-all-selector");
        }
        const explicit = [...found.chosen].filter(element => isEnabled(element)
            && (element.matches(CONTROL_SELECTOR) || isSamePageFragmentLink(element)));
        if (explicit.length > 1)
            throw new Error("ambiguous-direct-" + labelSet + "-all-button");
        if (explicit.length === 1) {
            return {element: explicit[0], selector: chosen, match: "explicit-selector",
                    attribute: "selector", text: chosen, chosen, opposite};
        }
        const byLabel = chosenLabels.length
            ? labelCandidates(found, chosenLabels, oppositeLabels) : [];
        if (byLabel.length > 1)
            throw new Error("ambiguous-direct-" + labelSet + "-all-button");
        if (!byLabel.length)
            throw new Error("direct-" + labelSet + "-all-button-not-found");
        return Object.assign(byLabel[0], {selector: CONTROL_SELECTOR, match: "exact-text-fallback",
                                          chosen, opposite});
    }

    // The dialog's own visible elements; never html or body, so a broad
    // detector never turns into a whole-page search.
    function controlRoots(entry) {
        const roots = [];
        Tools.setBase(null);
        for (const detector of selected.detectors) {
            if (!detector.detect() || !detector.isShowing())
                continue;
            const scopes = entry.scope !== undefined
                ? [{target: entry.scope}] : cssShowingTargets(detector);
            for (const scope of scopes) {
                for (const found of Tools.find(scope, true)) {
                    const element = found.target;
                    if (isVisible(element) && !["html", "body"].includes(element.localName)
                        && !roots.includes(element))
                        roots.push(element);
                }
            }
        }
        return roots;
    }

    function collect(roots, chosen, opposite) {
        const found = {chosen: new Set(), opposite: new Set(), controls: new Set()};
        const take = (container, includeSelf, selector, into) => {
            if (selector === undefined)
                return;
            if (includeSelf && container.matches(selector))
                into.add(container);
            for (const element of container.querySelectorAll(selector))
                into.add(element);
        };
        const visit = (container, includeSelf) => {
            take(container, includeSelf, chosen, found.chosen);
            take(container, includeSelf, opposite, found.opposite);
            take(container, includeSelf, CONTROL_SELECTOR, found.controls);
            for (const element of container.querySelectorAll("*")) {
                if (element.shadowRoot)
                    visit(element.shadowRoot, false);
            }
        };
        for (const root of roots) {
            if (root.shadowRoot)
                visit(root.shadowRoot, false);
            else
                visit(root, true);
        }
        return found;
    }

    function labelsOf(element) {
        const labels = [];
        if (element.localName === "input")
            labels.push({attribute: "value", text: normalizeLabel(element.value || "")});
        else
            labels.push({attribute: "innerText", text: normalizeLabel(element.innerText || "")});
        const ariaLabel = element.getAttribute("aria-label") || "";
        labels.push({attribute: "aria-label", text: normalizeLabel(ariaLabel)});
        return labels;
    }

    function labelCandidates(found, chosenLabels, oppositeLabels) {
        const candidates = [];
        for (const element of found.controls) {
            if (element.localName === "a" || !isEnabled(element) || found.opposite.has(element))
                continue;
            const labels = labelsOf(element);
            if (labels.some(label => oppositeLabels.includes(label.text)))
                continue;
            const match = labels.find(label => chosenLabels.includes(label.text));
            if (match)
                candidates.push({element, attribute: match.attribute, text: match.text});
        }
        return candidates;
    }

    function isSamePageFragmentLink(element) {
        try {
            if (element.localName !== "a" || element.hasAttribute("download"))
                return false;
            const href = element.getAttribute("href");
            if (!href || !href.trim())
                return false;
            const owner = element.ownerDocument;
            const url = new URL(href, owner.baseURI);
            const here = new URL(owner.URL);
            if (url.protocol !== "http:" && url.protocol !== "https:")
                return false;
            if (url.origin !== here.origin || url.pathname !== here.pathname
                || url.search !== here.search || url.hash.length < 2 || url.username
                || url.password)
                return false;
            const target = effectiveTarget(element).toLowerCase();
            return target === "" || target === "_self";
        } catch (error) {
            return false;
        }
    }

    function effectiveTarget(anchor) {
        if (anchor.hasAttribute("target"))
            return anchor.getAttribute("target");
        const base = anchor.ownerDocument.querySelector("base[target]");
        return base ? base.getAttribute("target") : "";
    }

    function opensNewTab(element) {
        const anchor = element.closest("a");
        if (anchor && effectiveTarget(anchor).toLowerCase() === "_blank")
            return true;
        if ((element.getAttribute("formtarget") || "").toLowerCase() === "_blank")
            return true;
        const form = element.form || element.closest("form");
        return !!form && (form.getAttribute("target") || "").toLowerCase() === "_blank";
    }

    // ----- handling

    function step() {
        if (closed)
            throw new Error("cancelled");
        steps += 1;
        if (steps > MAX_STEPS)
            throw new Error("action-step-limit");
    }

    function pause(milliseconds) {
        step();
        return new Promise((resolve, reject) => {
            const pending = {reject, timer: null};
            pending.timer = setTimeout(() => {
                pauses.delete(pending);
                resolve();
            }, milliseconds);
            pauses.add(pending);
        });
    }

    function clickReport(control) {
        const label = labelsOf(control.element).map(entry => entry.text)
            .find(text => text !== "") || "";
        return {rule: state.rule, action: config.action === 1 ? "accept-all" : "reject-all",
                selector: control.selector, frameUrl: String(location.href), mode: "direct",
                match: control.match, label: label.slice(0, REPORT_LABEL_UNITS),
                matchedAttribute: control.attribute, matchedText: control.text,
                sequence: state.clicks};
    }

    function isSafeAnchorControl(control) {
        const element = control.element;
        return control.match === "explicit-selector" && element.matches(control.chosen)
            && !(control.opposite !== undefined && element.matches(control.opposite))
            && isSamePageFragmentLink(element);
    }

    async function click(control) {
        step();
        const element = control.element;
        if (!isEnabled(element))
            throw new Error("direct-button-unavailable");
        if (opensNewTab(element))
            throw new Error("new-tab-action-not-supported");
        if (state.clicks >= MAX_CLICKS)
            throw new Error("direct-click-limit");
        if (element.localName === "a" && !isSafeAnchorControl(control))
            throw new Error("unsafe-fragment-anchor");
        element.click();
        state.clicks += 1;
        // Written before any pause: a navigation caused by the click must not lose it.
        console.info("ZKQ-CONSENT:" + config.token + ":" + JSON.stringify(clickReport(control)));
        await pause(CLICK_PAUSE_MS);
    }

    async function perform() {
        Tools.setBase(null);
        if (!isRuleShown(selected))
            throw new Error("dialog-changed-before-action");
        await click(directControl());
        if (state.clicks === 0)
            throw new Error("no-visible-control-clicked");
        Tools.setBase(null);
        while (isRuleShown(selected))
            await pause(GONE_POLL_MS);
        await pause(CONFIRM_WAIT_MS);
        if (isRuleShown(selected))
            throw new Error("dialog-still-visible");
    }

    function run() {
        if (closed || state.phase !== "candidate")
            return status();
        stopSearching();
        state.phase = "handling";
        handlingTimer = setTimeout(() => stop("handling-timeout", "failed"),
                                   Math.max(1, Number(config.handlingMs) || DEFAULT_HANDLING_MS));
        perform().then(() => stop("dialog-closed", "handled"),
                       error => stop(messageOf(error), "failed"));
        return status();
    }

    // ----- stopping

    function disconnectObserver() {
        if (observer !== null)
            observer.disconnect();
        observer = null;
    }

    function stopSearching() {
        disconnectObserver();
        clearTimeout(scanTimer);
        scanTimer = null;
        clearTimeout(searchTimer);
        searchTimer = null;
        document.removeEventListener("DOMContentLoaded", onContentLoaded);
    }

    function stop(reason, phase = "stopped") {
        if (closed)
            return status();
        closed = true;
        stopSearching();
        clearTimeout(handlingTimer);
        handlingTimer = null;
        for (const pending of pauses) {
            clearTimeout(pending.timer);
            pending.reject(new Error("cancelled"));
        }
        pauses.clear();
        Tools.setBase(null);
        state.phase = phase;
        state.reason = String(reason);
        return status();
    }

    // ----- start

    searchTimer = setTimeout(() => stop("no-recognized-dialog", "timeout"),
                             Math.max(1, Number(config.searchMs) || 1));
    if (document.documentElement) {
        observer = new MutationObserver(() => schedule(SCAN_DEBOUNCE_MS));
        observer.observe(document.documentElement, {childList: true, subtree: true,
                                                    attributes: true,
                                                    attributeFilter: OBSERVED_ATTRIBUTES});
    }
    document.addEventListener("DOMContentLoaded", onContentLoaded);
    schedule(0);

    return {status, run, stop};
}
