// Reports the page's scroll position and document height to the engine. A
// document no taller than the view reports its own height, not the view's.
(function () {
    function documentHeight() {
        var root = document.documentElement;
        if (root.scrollHeight > window.innerHeight)
            return root.scrollHeight;
        return Math.min(root.scrollHeight, Math.ceil(root.getBoundingClientRect().height));
    }
    function report(channel) {
        channel.objects.vevovovir.setScrollAndHeight(window.scrollY, documentHeight());
    }
    var channel = window.webChannel;
    if (channel && channel.objects && channel.objects.vevovovir)
        report(channel);
    else
        window.webChannel = new QWebChannel(qt.webChannelTransport, report);
})();
