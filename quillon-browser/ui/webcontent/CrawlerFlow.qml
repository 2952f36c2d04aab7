import QtQuick

// The content's share of a web crawl: the mode, the control to press, the
// links of the page and the first page shot. The crawler decides every later
// step and the controller brings it back here (crawlClicker) or to the tabs.
// The page scripts run in the page's own world, as the page's links and
// controls are seen there.
QtObject {
    id: flow

    required property Item actions
    required property Item picker

    // The page's same-site links, without fragments, first occurrence kept;
    // addresses resolve from the site's root, as the crawler has always
    // queued them.
    readonly property string linkScript: `
        (function() {
            function root(host) {
                var parts = host.split('.');
                if (parts.length <= 2)
                    return host;
                return parts.slice(parts.length === 3 ? -2 : -3).join('.');
            }
            var own = root(location.host);
            var seen = {};
            var links = [];
            var anchors = document.querySelectorAll('a[href]');
            for (var i = 0; i < anchors.length; ++i) {
                var url;
                try {
                    url = new URL(anchors[i].getAttribute('href'), location.origin);
                } catch (error) {
                    continue;
                }
                if (url.protocol === 'mailto:' || root(url.host) !== own)
                    continue;
                url.hash = '';
                if (!seen[url.href]) {
                    seen[url.href] = true;
                    links.push(url.href);
                }
            }
            return links;
        })()`

    // Presses every element of those classes whose visible text is the
    // picked one; true when one was pressed. Each class is escaped for the
    // selector, so a class the page may carry is never an invalid selector.
    readonly property string clickScript: `
        (function(className, text) {
            var selector = className.trim().split(/\\s+/).map(function(name) {
                return '.' + CSS.escape(name);
            }).join('');
            var clicked = false;
            document.querySelectorAll(selector).forEach(function(element) {
                if ((element.innerText || '').trim() === text) {
                    element.click();
                    clicked = true;
                }
            });
            return clicked;
        })`

    function start() {
        if (!actions.guardOpen())
            return
        actions.inAction = true
        quillon.userAction(qsTranslate("Container", "User pressed Web Crawler"),
                           browser.currentTab(), window.rightView())
        const component = Qt.createComponent("qrc:/CrawlerOptions.qml")
        const dialog = component.status === Component.Ready ? component.createObject(window)
                                                            : null
        if (!dialog) {
            console.warn("Cannot open the crawler options:", component.errorString())
            actions.inAction = false
            return
        }
        const request = window.pageAutoscrollRequest
        const attempt = window.elementAutoscrollAttempt
        const current = function() {
            return request === window.pageAutoscrollRequest
                   && attempt === window.elementAutoscrollAttempt
        }
        let accepted = false
        dialog.ok.connect(function() {
            if (current())
                accepted = true
        })
        dialog.closed.connect(function() {
            dialog.destroy()
            if (!current())
                return
            if (!accepted) {
                actions.inAction = false
                return
            }
            actions.askForEvidenceComment(function() { begin(actions.crawlTimer) })
        })
        dialog.open()
    }

    function begin(timer) {
        if (quillon.crawler.isClicker) {
            picker.crawlTimer = timer
            picker.webView = browser.currentTab()
            picker.visible = true
            return
        }
        timer.canceled = false
        collectUrls(function() { timer.start() })
    }

    // The picked control or the page's links are known: the crawl starts on
    // the page shown, which is captured first.
    function startCrawl(timer) {
        picker.visible = false
        const view = browser.currentTab()
        if (timer.canceled || !view) {
            actions.inAction = false
            return
        }
        const crawler = quillon.crawler
        const address = view.url.toString()
        crawler.currentUrl = address
        crawler.addVisitedUrl(address)
        if (crawler.isClicker)
            crawler.click(address, timer.className, timer.text)
        else
            crawler.crawl(address)
        quillon.pageshot(view, window.rightView() || 0, grid, 2, false)
        actions.inAction = false
    }

    function collectUrls(done) {
        const crawler = quillon.crawler
        const view = browser.currentTab()
        if (crawler.isClicker && !crawler.collectUrls) {
            done()
            return
        }
        if (!view) {
            crawler.addUrls([])
            done()
            return
        }
        view.runJavaScript(linkScript, function(links) {
            crawler.addUrls(links ? links : [])
            done()
        })
    }

    function clickNext(className, text) {
        console.log("crawler clicker", className, text)
        collectUrls(function() {
            const crawler = quillon.crawler
            crawler.isWaiting = true
            const view = browser.currentTab()
            const notClicked = function() {
                crawler.isWaiting = false
                console.log("clicker not clicked")
                crawler.finishClicker()
            }
            if (!view) {
                notClicked()
                return
            }
            // Both texts come escaped for a single-quoted literal.
            const script = clickScript + "('" + className + "', '" + text + "')"
            view.runJavaScript(script, function(clicked) {
                if (clicked === true)
                    console.log("crawler witing after click")
                else
                    notClicked()
            })
        })
    }
}
