// Reports the page's scroll position and document height to the engine.
(function () {
    function report(channel) {
        channel.objects.vevovovir.setScrollAndHeight(window.scrollY,
                                                     document.documentElement.scrollHeight);
    }
    var channel = window.webChannel;
    if (channel && channel.objects && channel.objects.vevovovir)
        report(channel);
    else
        window.webChannel = new QWebChannel(qt.webChannelTransport, report);
})();
