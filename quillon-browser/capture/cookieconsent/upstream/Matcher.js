// The matcher kinds of the rule format. A matcher keeps its configuration as
// `config` and answers `matches()` against the current document.
import Tools from "./Tools.js";

export class Matcher {
    constructor(config) {
        this.config = config;
    }

    static create(config) {
        if (!config || typeof config !== "object")
            throw new Error("matcher configuration must be an object");
        const kind = Matcher.kinds()[config.type];
        if (!kind)
            throw new Error("unknown matcher type " + JSON.stringify(config.type));
        return new kind(config);
    }

    static kinds() {
        return {css: CssMatcher, checkbox: CheckboxMatcher, url: UrlMatcher, onoff: OnOffMatcher};
    }

    found() {
        const target = Tools.find(this.config).target;
        if (ConsentEngine.debugValues.debugMatchers)
            console.debug("matcher", this.config.type, target !== null);
        return target;
    }
}

// An element fitting the target description exists.
export class CssMatcher extends Matcher {
    matches() {
        return this.found() !== null;
    }
}

// The target is a checked checkbox.
export class CheckboxMatcher extends Matcher {
    matches() {
        const target = this.found();
        return target !== null && target.checked === true;
    }
}

// The target is switched on: checked, or announced as checked or pressed.
export class OnOffMatcher extends Matcher {
    matches() {
        const target = this.found();
        if (target === null)
            return false;
        return target.checked === true || target.getAttribute("aria-checked") === "true"
            || target.getAttribute("aria-pressed") === "true";
    }
}

// The top frame's URL contains one of `url`, or fits one of them as a regular
// expression when `regex` is true.
export class UrlMatcher extends Matcher {
    matches() {
        const url = String(ConsentEngine.topFrameUrl || "");
        const patterns = Array.isArray(this.config.url) ? this.config.url : [this.config.url];
        return patterns.some(pattern => {
            if (typeof pattern !== "string")
                return false;
            if (this.config.regex === true)
                return new RegExp(pattern).test(url);
            return url.includes(pattern);
        });
    }
}
