// Reports the number of loading spinners the domain's isLoading() counts. A
// domain script that failed to define it, or that throws, counts as settled:
// the engine's wait must end with an answer rather than at its bound.
(function () {
    function spinners() {
        try {
            return typeof isLoading === 'function' ? (Number(isLoading()) | 0) : 0;
        } catch (e) {
            return 0;
        }
    }
    function report(channel) {
        channel.objects.vevovovir.isLoading(spinners());
    }
    var channel = window.webChannel;
    if (channel && channel.objects && channel.objects.vevovovir)
        report(channel);
    else
        window.webChannel = new QWebChannel(qt.webChannelTransport, report);
})();
