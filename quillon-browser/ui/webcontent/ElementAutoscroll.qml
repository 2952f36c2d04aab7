import QtQuick
import "ScrollableDiscovery.js" as ScrollableDiscovery
import "AutocloseKeeper.js" as AutocloseKeeper

// The element auto-scroll: the page is prepared and scanned for scrollable
// elements, the options are chosen, the investigator points at one element in
// the picker and the engine scrolls it to its end, capturing it unless the run
// only scrolls. Each request draws an attempt number; a step that comes back
// for an older attempt, another scan or another tab does nothing, and every
// step reports its stage to the capture log.
QtObject {
    id: flow

    // The Telegram Web client whose K version the engine cannot follow.
    readonly property string telegramKAddress: "https://web.telegram.org/k/"
    // The autoclose value found by the first options dialog of an attempt:
    // a rescan under the same attempt opens the dialog again.
    property real autocloseAttempt: 0
    property var autocloseKeeper: null

    function trace(stage, attempt, state) {
        window.traceElementStage(stage, attempt, state || {})
    }

    function attemptOf(diagnosticAttempt) {
        return diagnosticAttempt === undefined ? window.elementAutoscrollAttempt
                                               : diagnosticAttempt
    }

    function keepAutoclose(attempt) {
        if (autocloseAttempt === attempt)
            return
        autocloseAttempt = attempt
        autocloseKeeper = AutocloseKeeper.keep(quillon)
    }

    function restoreAutoclose(attempt) {
        if (autocloseAttempt === attempt && autocloseKeeper)
            autocloseKeeper.restore()
    }

    // The attempt ends before its capture.
    function release(attempt) {
        restoreAutoclose(attempt)
        captureOptions.inAction = false
    }

    function begin(entry) {
        window.elementAutoscrollCounter += 1
        const attempt = window.elementAutoscrollCounter
        trace("frame-requested", attempt, {
                  entry: entry || 0,
                  qmlBusy: quillon.isBusy,
                  inAction: captureOptions.inAction,
                  modalCount: window.modalProgressPopupCount
              })
        return attempt
    }

    function frame(entry) {
        const attempt = begin(entry)
        if (quillon.isBusy || captureOptions.inAction) {
            trace("guard-rejected", attempt,
                  { qmlBusy: quillon.isBusy, inAction: captureOptions.inAction })
            return
        }
        window.elementAutoscrollAttempt = attempt
        captureOptions.inAction = true
        quillon.userAction(qsTranslate("Container", "User pressed Frame Auto-scroll"),
                           browser.currentTab(), window.rightView())
        captureOptions.askForEvidenceComment(function() {
            doElementScroll(false, attempt)
        }, attempt)
    }

    function doElementScroll(justScroll, diagnosticAttempt) {
        const attempt = attemptOf(diagnosticAttempt)
        trace("scroll-entry", attempt, { justScroll: justScroll })
        const leftView = browser.currentTab()
        quillon.preparePageCapture(leftView, window.rightView(), function(ready) {
            const tabMatch = browser.currentTab() === leftView
            trace("scroll-prepared", attempt, { ready: ready, tabMatch: tabMatch })
            if (!ready || !tabMatch) {
                release(attempt)
                return
            }
            findScrollableElements(leftView, justScroll, attempt)
        }, attempt)
    }

    function findScrollableElements(view, justScroll, diagnosticAttempt) {
        const attempt = attemptOf(diagnosticAttempt)
        trace("scan-started", attempt)
        frameSelect.clearModel()
        window.scrollDiscoveryRequest += 1
        const request = window.scrollDiscoveryRequest
        const current = function() {
            const ownRequest = request === window.scrollDiscoveryRequest
                             && attempt === window.elementAutoscrollAttempt
            const tabMatch = browser.currentTab() === view
            if (ownRequest && tabMatch)
                return true
            trace("scan-tab-rejected", attempt, { tabMatch: tabMatch })
            if (ownRequest)
                release(attempt)
            return false
        }
        const traceScanStage = function(stage, state) {
            trace(stage, attempt, state)
        }
        const scan = function(source, then) {
            try {
                view.runJavaScript(ScrollableDiscovery.script(source), 42, then)
            } catch (error) {
                release(attempt)
            }
        }
        scan(quillon.vevovovir.getDivsScript(), function(response) {
            if (!current())
                return
            const raw = ScrollableDiscovery.decodeScan(response)
            trace("scan-raw", attempt, {
                      rawDefined: response !== undefined && response !== null,
                      rawArray: raw !== null,
                      rawCount: raw ? raw.elements.length : 0
                  })
            ScrollableDiscovery.traceScan(raw, "raw", traceScanStage)
            if (!raw) {
                release(attempt)
                return
            }
            scan(quillon.vevovovir.getScrollableDivFilterScript(), function(answer) {
                if (!current())
                    return
                const filtered = ScrollableDiscovery.decodeScan(answer)
                trace("scan-filtered", attempt, {
                          filterDefined: answer !== undefined && answer !== null,
                          filterArray: filtered !== null,
                          filterCount: filtered ? filtered.elements.length : 0
                      })
                ScrollableDiscovery.traceScan(filtered, "filter", traceScanStage)
                if (!filtered) {
                    release(attempt)
                    return
                }
                found(filtered.elements, justScroll, view, attempt)
            })
        })
    }

    function openMessage(text) {
        const component = Qt.createComponent("qrc:/Message.qml")
        return component.status === Component.Ready
                ? component.createObject(window, { message: text }) : null
    }

    function found(elements, justScroll, view, attempt) {
        if (elements.length === 0) {
            const none = openMessage(qsTranslate("Container",
                                                 "No Scrollable elements found on this page."))
            if (!none) {
                release(attempt)
                return
            }
            none.closed.connect(function() {
                trace("no-elements-closed", attempt)
                release(attempt)
                none.destroy()
            })
            none.open()
            trace("no-elements-opened", attempt)
            return
        }
        const address = browser.currentTab().url.toString()
        if (!address.startsWith(telegramKAddress)) {
            proceed(elements, justScroll, view, attempt)
            return
        }
        const unsupported = openMessage(qsTranslate("Container",
            "You are accessing an unsupported version of Telegram Web for autoscroll.\n"
            + "Please change to A version of Telegram and proceed with the acquisition."))
        if (!unsupported) {
            release(attempt)
            return
        }
        unsupported.ok.connect(function() {
            browser.currentTab().url = address.replace("/k/", "/")
            proceed(elements, justScroll, view, attempt)
        })
        unsupported.closed.connect(unsupported.destroy)
        unsupported.open()
    }

    function proceed(result, justScroll, view, diagnosticAttempt) {
        const attempt = attemptOf(diagnosticAttempt)
        const global = view.mapToGlobal(0, 0)
        const origin = Qt.point(global.x - hostWindow.x, global.y - hostWindow.y)
        const optionsPageRequest = window.pageAutoscrollRequest
        const address = browser.currentTab().url.toString()
        const component = Qt.createComponent("qrc:/PageShotOptions.qml")
        const dialog = component.status === Component.Ready
                ? component.createObject(window, {
                      commentEnabled: quillon.vevovovir.canExpandComment(address),
                      scrollDirectionEnabled: true,
                      downloadsEnabled: quillon.vevovovir.canDownload(address),
                      justScroll: justScroll
                  })
                : null
        if (!dialog) {
            release(attempt)
            return
        }
        keepAutoclose(attempt)
        const stale = function() {
            return attempt !== window.elementAutoscrollAttempt
                   || optionsPageRequest !== window.pageAutoscrollRequest
        }
        let accepted = null
        dialog.ok.connect(function(pageshot, source, expand, download, scrollDir) {
            const tabMatch = browser.currentTab() === view
            trace("options-accepted", attempt, { tabMatch: tabMatch })
            if (stale())
                return
            if (!tabMatch) {
                trace("options-tab-rejected", attempt, { tabMatch: false })
                return
            }
            quillon.recordAutoscrollOptions(view, window.rightView(), true, justScroll,
                                            pageshot, source, expand, download, scrollDir)
            accepted = { pageshot: pageshot, source: source, expand: expand,
                         download: download, scrollDir: scrollDir }
        })
        dialog.closed.connect(function() {
            trace("options-closed", attempt)
            dialog.destroy()
            if (stale()) {
                restoreAutoclose(attempt)
                return
            }
            if (!accepted || browser.currentTab() !== view) {
                release(attempt)
                return
            }
            quillon.vevovovir.setAutoScrollParameters(accepted.pageshot, accepted.source,
                                                      accepted.expand, true, accepted.download,
                                                      accepted.scrollDir)
            quillon.vevovovir.justScroll = justScroll
            showPicker(pickerRecords(result, origin, browser.currentTab()), view, attempt,
                       optionsPageRequest)
        })
        dialog.open()
        trace("options-opened", attempt)
    }

    // The scanned elements in window coordinates, cut at the view's right and
    // bottom edges; those above or left of the view's origin are left out.
    function pickerRecords(elements, origin, tab) {
        const records = []
        for (const element of elements) {
            if (element.x < 0 || element.y < 0)
                continue
            const rectX = origin.x + element.x
            const rectY = origin.y + element.y
            const width = Math.min(element.width, origin.x + tab.width - rectX)
            const height = Math.min(element.height, origin.y + tab.height - rectY)
            records.push({
                rectX: rectX, rectY: rectY, rectWidth: width, rectHeight: height,
                area: width * height, rawx: element.x, rawy: element.y, i: element.index,
                className: element.className
            })
        }
        return records
    }

    function showPicker(records, view, attempt, optionsPageRequest) {
        frameSelect.sortAndSet(records)
        frameSelect.captureView = view
        frameSelect.diagnosticAttempt = attempt
        frameSelect.optionsPageRequest = optionsPageRequest
        frameSelect.visible = true
        trace("picker-shown", attempt, { pickerCount: records.length })
    }

    function pickerVisibilityChanged() {
        if (frameSelect.visible) {
            frameSelect.acceptedSelection = false
            return
        }
        if (!frameSelect.acceptedSelection
                && frameSelect.diagnosticAttempt === window.elementAutoscrollAttempt
                && frameSelect.optionsPageRequest === window.pageAutoscrollRequest
                && !quillon.isBusy)
            release(frameSelect.diagnosticAttempt)
    }

    function pickerSelected(x, y, w, h, index, className) {
        const attempt = frameSelect.diagnosticAttempt
        trace("picker-selection", attempt, { index: index })
        const view = frameSelect.captureView
        const tabMatch = view !== null && view === browser.currentTab()
        if (!tabMatch) {
            trace("picker-missing-tab", attempt, { hasLeft: view !== null, tabMatch: false })
            return
        }
        frameSelect.acceptedSelection = true
        // Rectangles measured at another zoom would miss the element.
        const zoom = view.zoomFactor
        if (Math.abs(zoom - 1.0) >= 0.000001) {
            trace("picker-reselection", attempt, { zoom: zoom })
            doElementScroll(quillon.vevovovir.justScroll, attempt)
            return
        }
        startElementCapture(view, window.rightView(), x, y, w, h, index, className, attempt)
    }

    function startElementCapture(leftView, rightView, x, y, w, h, index, className,
                                 diagnosticAttempt) {
        const attempt = attemptOf(diagnosticAttempt)
        window.elementAutoscrollRunningAttempt = attempt
        window.divX = x
        window.divY = y
        window.divW = w
        window.divH = h
        window.openPageShotProgressForAttempt(attempt)
        keepPaletteOfScroll(attempt)
        quillon.isScreenshot = true
        quillon.isBusy = true
        if (attempt === window.elementAutoscrollAttempt)
            captureOptions.inAction = false
        quillon.busyText = qsTranslate("Container", "Taking\nFull Pageshot")
        quillon.vevovovir.setDivScrollInfo(leftView, rightView, grid, hostWindow, window.divX,
                                           window.divY, window.divW, window.divH)
        trace("capture-dispatch", attempt, { index: index })
        quillon.prepareAutoscrollCapture(leftView, rightView, grid, function(ready) {
            trace("picker-prepared", attempt, { ready: ready })
            if (ready) {
                quillon.vevovovir.goScrollDiv(index, className)
                return
            }
            release(attempt)
            abandonCapture(attempt)
        }, attempt)
    }

    // A run that only scrolls makes no evidence, and the controller leaves the palette of
    // such a run as it found it: the palette this flow turned on goes back with the
    // attempt's progress.
    function keepPaletteOfScroll(attempt) {
        const progress = window.pageShotProgress
        if (!quillon.vevovovir.justScroll || !progress || window.pageShotProgressAttempt !== attempt)
            return
        const before = quillon.isScreenshot
        progress.closed.connect(function() {
            quillon.isScreenshot = before
        })
    }

    // The window was made busy for this attempt and its progress opened; the
    // controller releases both unless another capture owns them, which then
    // ends them itself: only this attempt's progress is closed here.
    function abandonCapture(attempt) {
        const owner = window.elementAutoscrollAttempt
        if (owner !== attempt && owner !== 0)
            return
        if (!quillon.releaseUnstartedCapture() && window.pageShotProgressAttempt === attempt)
            window.closePageShotProgress()
    }
}
