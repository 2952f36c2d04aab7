// Scrolls the selected element by one step and reports where it came to rest.
// Evaluates to true once the report is on its way.
(function () {
    var state = doScrollDiv();
    function report(channel) {
        channel.objects.vevovovir.scrollDiv(false, false, state[0], state[1], state[2], state[3]);
    }
    var channel = window.webChannel;
    if (channel && channel.objects && channel.objects.vevovovir)
        report(channel);
    else
        window.webChannel = new QWebChannel(qt.webChannelTransport, report);
    return true;
})();
