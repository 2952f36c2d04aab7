// One detector of a rule: its present matchers tell that the dialog's
// elements exist, its showing matchers that the dialog is shown.
import { Matcher } from "./Matcher.js";

export default class Detector {
    constructor(config) {
        if (!config || typeof config !== "object" || Array.isArray(config))
            throw new Error("detector configuration must be an object");
        this.config = config;
        this.presentMatchers = Detector.matchersOf(config.presentMatcher);
        this.showingMatchers = Detector.matchersOf(config.showingMatcher);
    }

    // Absent, null, one matcher or a list whose null members are skipped.
    static matchersOf(value) {
        if (value === undefined || value === null)
            return [];
        const list = Array.isArray(value) ? value : [value];
        return list.filter(config => config !== null).map(config => Matcher.create(config));
    }

    // A detector without present matchers recognises nothing: it would
    // otherwise match every page.
    detect() {
        return this.presentMatchers.length > 0
            && this.presentMatchers.every(matcher => matcher.matches());
    }

    isShowing() {
        return this.showingMatchers.every(matcher => matcher.matches());
    }
}
