// Element searches of the consent detectors. A search takes the rule format's
// options: a required `target` and an optional `parent`, each a selector
// description ({selector, textFilter, styleFilter, displayFilter, iframeFilter,
// childFilter, childFilterNegated}). It starts at the base element, or at the
// document without one, and reaches into open shadow roots.
export default class Tools {
    static base = null;

    static setBase(base) {
        Tools.base = base || null;
    }

    // With `multiple` a list of {parent, target}; otherwise the first such
    // result, or one whose target is null.
    static find(options, multiple = false) {
        const results = Tools.findFrom(Tools.base || document, options);
        if (multiple)
            return results;
        return results.length ? results[0] : {parent: null, target: null};
    }

    static findFrom(base, options) {
        if (!options || typeof options !== "object" || !options.target)
            throw new Error("search options without a target");
        let root = base;
        let parent = null;
        if (options.parent) {
            const parents = Tools.select(base, options.parent);
            if (!parents.length)
                return [];
            parent = root = parents[0];
        }
        return Tools.select(root, options.target).map(target => ({parent, target}));
    }

    static select(root, description) {
        if (typeof description.selector !== "string")
            throw new Error("selector description without a selector");
        if (description.iframeFilter === true && !Tools.inChildFrame())
            return [];
        return Tools.deepQuery(root, description.selector)
            .filter(element => Tools.passesFilters(element, description));
    }

    // Matches below the root, then inside every open shadow root below it
    // (and the root's own). Closed roots only where the host offers a probe.
    static deepQuery(root, selector) {
        const found = [];
        const visit = container => {
            found.push(...container.querySelectorAll(selector));
            const isElement = container.nodeType === Node.ELEMENT_NODE;
            const own = isElement ? Tools.shadowRootOf(container) : null;
            if (own)
                visit(own);
            for (const element of container.querySelectorAll("*")) {
                const shadow = Tools.shadowRootOf(element);
                if (shadow)
                    visit(shadow);
            }
        };
        visit(root);
        return found;
    }

    static shadowRootOf(element) {
        if (element.shadowRoot)
            return element.shadowRoot;
        const probe = typeof chrome === "object" && chrome && chrome.dom
            ? chrome.dom.openOrClosedShadowRoot : undefined;
        return typeof probe === "function" ? probe(element) || null : null;
    }

    static passesFilters(element, description) {
        if (description.textFilter !== undefined && !Tools.hasText(element, description.textFilter))
            return false;
        if (description.styleFilter && !Tools.hasStyle(element, description.styleFilter))
            return false;
        if (description.displayFilter === true && !Tools.isDisplayed(element))
            return false;
        if (description.childFilter) {
            const hasChild = Tools.findFrom(element, description.childFilter).length > 0;
            if (hasChild === (description.childFilterNegated === true))
                return false;
        }
        return true;
    }

    static hasText(element, filter) {
        const texts = Array.isArray(filter) ? filter : [filter];
        const content = element.textContent || "";
        return texts.some(text => typeof text === "string" && content.includes(text));
    }

    static hasStyle(element, filter) {
        const value = getComputedStyle(element)[filter.option];
        return (value === filter.value) !== (filter.negated === true);
    }

    static isDisplayed(element) {
        if (!element.isConnected || element.getClientRects().length === 0)
            return false;
        const style = getComputedStyle(element);
        return style.display !== "none" && style.visibility !== "hidden";
    }

    static inChildFrame() {
        try {
            return window.top !== window;
        } catch (error) {
            return true;
        }
    }
}
