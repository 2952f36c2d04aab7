// Defines one scroll step of the selected element: a client height less an
// overlap of 10 rows in direction %1 (-1 up, 1 down).
var directon = %1;
var scrollOverlap = 10;

function doScrollDiv() {
    var step = scrolledDiv.clientHeight > 0
        ? Math.max(1, scrolledDiv.clientHeight - scrollOverlap) * directon
        : 90 * directon;
    // Instant: an element that scrolls smoothly would still be on its way when
    // its position is read, and an intermediate position is no end.
    scrolledDiv.scrollBy({ top: step, left: 0, behavior: "instant" });
    return [scrolledDiv.scrollTop, scrolledDiv.scrollHeight, scrolledDiv.clientHeight, ""];
}
