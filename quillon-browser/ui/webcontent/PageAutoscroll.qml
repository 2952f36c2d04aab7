import QtQuick
import "ScrollableDiscovery.js" as ScrollableDiscovery
import "AutocloseKeeper.js" as AutocloseKeeper

// The page auto-scroll: the options and the comment, the controller's
// preparation and the engine's capture of the whole page. Every step may come
// back after the investigator moved on, so each checks that the views and
// their addresses are still those of the start, and each permission check
// carries a number of its own: an answer to a superseded check is dropped.
// While a Facebook or Instagram page shows a modal dialog the capture is
// refused; the dialog's panes stay targets of the element auto-scroll.
QtObject {
    id: flow

    function viewUrl(view) {
        try {
            if (!view || view.url === undefined || view.url === null)
                return null
            return view.url.toString()
        } catch (error) {
            return null
        }
    }

    function viewsCurrent(leftView, rightView, leftUrl, rightUrl) {
        try {
            if (!leftView || leftUrl === null || leftView !== browser.currentTab()
                    || viewUrl(leftView) !== leftUrl)
                return false
            const split = quillon.isDualShown ? splitBrowser.currentTab() : null
            if (split !== rightView)
                return false
            return !rightView || (rightUrl !== null && viewUrl(rightView) === rightUrl)
        } catch (error) {
            return false
        }
    }

    // Calls back once with the verdict, unless a newer check starts first.
    function ensureAllowed(leftView, rightView, callback) {
        window.pageAutoscrollRequest += 1
        const request = window.pageAutoscrollRequest
        const leftUrl = viewUrl(leftView)
        const rightUrl = rightView ? viewUrl(rightView) : null
        const views = rightView && rightView !== leftView ? [leftView, rightView] : [leftView]
        let finished = false
        const over = function() {
            return finished || request !== window.pageAutoscrollRequest
        }
        const finish = function(allowed) {
            if (over())
                return
            finished = true
            callback(allowed)
        }
        const probe = function(i) {
            if (over())
                return
            if (!viewsCurrent(leftView, rightView, leftUrl, rightUrl)) {
                finish(false)
                return
            }
            if (i >= views.length) {
                finish(true)
                return
            }
            const address = viewUrl(views[i])
            if (ScrollableDiscovery.modalUrlState(address) !== true) {
                probe(i + 1)
                return
            }
            console.info("Page auto-scroll modal probe", i, address)
            try {
                views[i].runJavaScript(quillon.vevovovir.getFacebookModalContextScript(), 42,
                                       function(response) {
                    if (over())
                        return
                    const context = ScrollableDiscovery.decodeFacebookModalContext(response)
                    console.info("Page auto-scroll modal answer", i,
                                 context ? context.active : "undecodable")
                    if (!viewsCurrent(leftView, rightView, leftUrl, rightUrl)
                            || context === null || context.active) {
                        finish(false)
                        return
                    }
                    probe(i + 1)
                })
            } catch (error) {
                finish(false)
            }
        }
        probe(0)
    }

    // The run ends before its capture: the guard and the choice of closing
    // the acquisition go back to what they were.
    function end(autoclose) {
        autoclose.restore()
        captureOptions.inAction = false
    }

    function page() {
        if (quillon.isBusy || captureOptions.inAction)
            return
        captureOptions.inAction = true
        const leftView = browser.currentTab()
        const rightView = quillon.isDualShown ? splitBrowser.currentTab() : null
        const leftUrl = viewUrl(leftView)
        const rightUrl = rightView ? viewUrl(rightView) : null
        quillon.userAction(qsTranslate("Container", "User pressed Page Auto-scroll"),
                           leftView, rightView)
        ensureAllowed(leftView, rightView, function(allowed) {
            if (!allowed) {
                captureOptions.inAction = false
                return
            }
            askOptions(leftView, rightView, leftUrl, rightUrl)
        })
    }

    function askOptions(leftView, rightView, leftUrl, rightUrl) {
        const address = leftView.url.toString()
        const component = Qt.createComponent("qrc:/PageShotOptions.qml")
        const dialog = component.status === Component.Ready
                ? component.createObject(window, {
                      commentEnabled: quillon.vevovovir.canExpandComment(address),
                      scrollDirectionEnabled: false,
                      downloadsEnabled: quillon.vevovovir.canDownload(address)
                  })
                : null
        if (!dialog) {
            captureOptions.inAction = false
            return
        }
        const actionRequest = window.pageAutoscrollRequest
        const autoclose = AutocloseKeeper.keep(quillon)
        const current = function() {
            return viewsCurrent(leftView, rightView, leftUrl, rightUrl)
        }
        let accepted = null
        dialog.ok.connect(function(pageshot, source, expand, download, scrollDir) {
            if (window.pageAutoscrollRequest !== actionRequest)
                return
            if (!current()) {
                captureOptions.inAction = false
                return
            }
            accepted = { pageshot: pageshot, source: source, expand: expand,
                         download: download, scrollDir: scrollDir }
            quillon.recordAutoscrollOptions(leftView, rightView, false, false, pageshot, source,
                                            expand, download, scrollDir)
        })
        dialog.closed.connect(function() {
            dialog.destroy()
            if (window.pageAutoscrollRequest !== actionRequest) {
                autoclose.restore()
                return
            }
            if (!accepted) {
                end(autoclose)
                window.pageAutoscrollRequest += 1
                return
            }
            if (!current()) {
                end(autoclose)
                return
            }
            captureOptions.askForEvidenceComment(function() {
                if (window.pageAutoscrollRequest !== actionRequest) {
                    autoclose.restore()
                    return
                }
                if (!current()) {
                    captureOptions.setEvidenceComment("")
                    end(autoclose)
                    return
                }
                start(leftView, rightView, accepted, autoclose)
            }, 0, autoclose.restore)
        })
        dialog.open()
    }

    // The second check, the controller's preparation, the third check, then
    // the engine. A prepared capture given up releases the controller.
    // keeper: the autoclose value before the options dialog; now when absent.
    function start(leftView, rightView, options, keeper) {
        const autoclose = keeper || AutocloseKeeper.keep(quillon)
        const leftUrl = viewUrl(leftView)
        const rightUrl = rightView ? viewUrl(rightView) : null
        const giveUp = function(prepared) {
            if (prepared)
                quillon.releaseUnstartedCapture()
            captureOptions.setEvidenceComment("")
            end(autoclose)
        }
        ensureAllowed(leftView, rightView, function(allowed) {
            if (!allowed) {
                giveUp(false)
                return
            }
            const preparationRequest = window.pageAutoscrollRequest
            quillon.vevovovir.setAutoScrollParameters(options.pageshot, options.source,
                                                      options.expand, false, options.download,
                                                      options.scrollDir)
            quillon.prepareAutoscrollCapture(leftView, rightView, grid, function(ready) {
                if (window.pageAutoscrollRequest !== preparationRequest) {
                    if (ready)
                        quillon.releaseUnstartedCapture()
                    autoclose.restore()
                    return
                }
                if (!ready || !viewsCurrent(leftView, rightView, leftUrl, rightUrl)) {
                    giveUp(ready)
                    return
                }
                ensureAllowed(leftView, rightView, function(stillAllowed) {
                    if (!stillAllowed) {
                        giveUp(true)
                        return
                    }
                    window.openPageShotProgress()
                    captureOptions.inAction = false
                    quillon.vevovovir.fullPageshot(leftView, rightView, grid)
                })
            })
        })
    }
}
