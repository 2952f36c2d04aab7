// One expander pass: the page's expand() clicks the controls that open hidden
// comments and replies, and the engine is told how many it clicked.
// %1: the expandLimit the expander code may read; %2: whether the domain's own
// expander may answer with a string of positive numbers instead of an array.
// Evaluates to true once the report is on its way, so that the engine can tell
// a script that failed from a report that is still coming.
(function () {
    var dispatchError = "norva-expander phase=dispatch matched=0 dispatched=0 skippedScope=0"
        + " skippedHidden=0 skippedDuplicate=0 error=1";
    var positiveNumber = /^(?:\d+(?:\.\d*)?|\.\d+)(?:[eE][+-]?\d+)?$/;

    function norvaNormalizeExpandResult(result, allowCustomOffsets) {
        if (Array.isArray(result))
            return result;
        if (allowCustomOffsets && typeof result === "string") {
            var trimmed = result.trim();
            var items = trimmed === "" ? [] : trimmed.split(/\s+/);
            var valid = items.every(function (item) {
                var value = Number(item);
                return positiveNumber.test(item) && isFinite(value) && value > 0;
            });
            if (valid)
                return items;
        }
        console.log(dispatchError);
        return [];
    }

    window.expandLimit = %1;
    var clicked = [];
    try {
        clicked = norvaNormalizeExpandResult(expand(), %2);
    } catch (e) {
        console.log(dispatchError);
    }
    if (!Array.isArray(clicked))
        clicked = [];

    function report(channel) {
        channel.objects.vevovovir.expand(clicked.length);
    }
    var channel = window.webChannel;
    if (channel && channel.objects && channel.objects.vevovovir)
        report(channel);
    else
        window.webChannel = new QWebChannel(qt.webChannelTransport, report);
    return true;
})();
