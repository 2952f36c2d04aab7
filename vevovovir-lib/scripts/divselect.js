// Selects the element the investigator chose among the scrollable elements the
// discovery scripts collected, and reports its scroll state to the engine.
// %1: its index in collectedDivs; %2: its class name as a string literal.
// Top-level declarations on purpose: the guard, the expander and the scroll
// steps read these globals. Evaluates to whether the element exists.
var prevScrollHeight = 0;
var index = %1;
var className = String(%2).trim();
var scrolledDiv = (typeof collectedDivs !== "undefined" && collectedDivs) ? collectedDivs[index]
                                                                          : undefined;
var norvaExpanderRoot = scrolledDiv;
var norvaClassName = scrolledDiv ? scrolledDiv.className : undefined;

// Whether the element really scrolls sideways: its style must allow it and a
// one-pixel nudge must move it (the nudge is undone at once).
function canScrollHorizontally(element) {
    if (!element || element.scrollWidth <= element.clientWidth + 1)
        return false;
    var overflowX = getComputedStyle(element).overflowX;
    if (overflowX.indexOf("hidden") >= 0 || overflowX.indexOf("clip") >= 0)
        return false;
    if (overflowX.indexOf("auto") < 0 && overflowX.indexOf("scroll") < 0
            && overflowX.indexOf("overlay") < 0)
        return false;
    var before = element.scrollLeft;
    element.scrollLeft = before + 1;
    if (element.scrollLeft === before)
        element.scrollLeft = before - 1;
    var moved = element.scrollLeft !== before;
    element.scrollLeft = before;
    return moved;
}

(function () {
    if (!scrolledDiv)
        return false;
    var scrollWidth = canScrollHorizontally(scrolledDiv) ? scrolledDiv.scrollWidth
                                                         : scrolledDiv.clientWidth;
    function report(channel) {
        channel.objects.vevovovir.initScrollDiv(scrolledDiv.scrollTop, scrolledDiv.scrollHeight,
                                                scrolledDiv.clientHeight, scrollWidth,
                                                scrolledDiv.clientWidth, "");
    }
    var channel = window.webChannel;
    if (channel && channel.objects && channel.objects.vevovovir)
        report(channel);
    else
        window.webChannel = new QWebChannel(qt.webChannelTransport, report);
    return true;
})();
