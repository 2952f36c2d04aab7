

var norvaExpanderSelectors = %1;
function norvaGetExpanderElements() {
    if (Array.isArray(norvaExpanderSelectors) && norvaExpanderSelectors.length > 0) {
        try {
            return document.querySelectorAll(norvaExpanderSelectors.join(","));
        } catch (e) {
            console.log("norva-expander phase=selectors matched=0 dispatched=0 skippedScope=0"
                + " skippedHidden=0 skippedDuplicate=0 error=1");
        }
    }
    return document.getElementsByTagName(tag);
}
if (typeof expandElements === "function") {
    expand = function () {
        try {
            if (typeof norvaExpandPass === "function")
                return norvaExpandPass(norvaGetExpanderElements);
            if (preload === true) {
                expandElements(norvaGetExpanderElements(), regexPreBegin, false);
                expandElements(norvaGetExpanderElements(), regexPreEnd, false);
            }
            return expandElements(norvaGetExpanderElements(), regexComments, false);
        } catch (e) {
            console.log("norva-expander phase=selectors matched=0 dispatched=0 skippedScope=0"
                + " skippedHidden=0 skippedDuplicate=0 error=1");
            return [];
        }
    };
}
