// Recommends the direction in which the selected element's content grows and
// reports it with the element's scroll state. The channel object exists: the
// element's first report came through it.
var isScrollNegative = false;

function getDirection() {
    var style = getComputedStyle(scrolledDiv);
    var range = Math.max(0, scrolledDiv.scrollHeight - scrolledDiv.clientHeight);
    // A column-reverse layout has 0 at the bottom and negative offsets upwards.
    isScrollNegative = scrolledDiv.scrollTop < 0
        || ((style.display === "flex" || style.display === "inline-flex")
            && style.flexDirection === "column-reverse");
    var fromTop = isScrollNegative ? range + scrolledDiv.scrollTop : scrolledDiv.scrollTop;
    var distanceToTop = Math.min(Math.max(fromTop, 0), range);
    var distanceToBottom = range - distanceToTop;
    var upwards = distanceToTop > distanceToBottom;
    console.log("Smart scroll recommendation " + JSON.stringify({
        scrollTop: scrolledDiv.scrollTop,
        scrollHeight: scrolledDiv.scrollHeight,
        clientHeight: scrolledDiv.clientHeight,
        distanceToTop: distanceToTop,
        distanceToBottom: distanceToBottom,
        reverse: isScrollNegative,
        direction: upwards ? -1 : 1
    }));
    return upwards;
}

// Evaluates to true once the report is on its way.
(function () {
    window.webChannel.objects.vevovovir.gotDirectionScrollDiv(getDirection(),
                                                              scrolledDiv.scrollTop,
                                                              scrolledDiv.scrollHeight,
                                                              scrolledDiv.clientHeight, "");
    return true;
})();
