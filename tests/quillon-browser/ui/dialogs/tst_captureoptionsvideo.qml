import QtQuick
import QtTest
import ThemeTesting
import "data"

// The capture menu's video entry with the left tab's real video checker and yt-dlp, over the
// clip page ("/page.html") and a page without a video ("/plain.html").
Rectangle {
    id: root
    width: 1000
    height: 640
    color: "#071426"

    CaptureOptionsHost {
        id: host
    }

    property var labelsSeen: []

    ThemeCase {
        name: "CaptureOptionsVideo"

        function initTestCase() {
            if (!captureSite.ytDlpInstalled)
                skip("Debian's yt-dlp is not installed")
            compare(captureSite.error, "")
        }

        function init() {
            host.quillon.isDualShown = false
            host.quillon.userActions = []
            host.quillon.downloads = []
            host.config.i2pEnabled = false
            root.labelsSeen = []
        }

        function cleanup() {
            host.menu.visible = false
            host.commentingMenu.visible = false
            host.commentDialog.visible = false
            host.browser.closeTabs()
            host.splitBrowser.closeTabs()
            mouseMove(root, root.width - 1, root.height - 1)
        }

        function label(menu) {
            return findChild(menu, "captureLabel6")
        }

        function entry(menu) {
            return findChild(menu, "captureVideoEntry")
        }

        function openLoaded(side, path) {
            const url = captureSite.pageUrl(path)
            const tab = side.openTab(url)
            tryCompare(tab, "loadedUrl", url, 20000, "loaded " + url)
            return tab
        }

        function navigate(tab, path) {
            const url = captureSite.pageUrl(path)
            tab.webEngineView.url = url
            tryCompare(tab, "loadedUrl", url, 20000)
        }

        function open(menu) {
            menu.visible = true
            waitForRendering(menu)
        }

        function clickVideo(menu) {
            mouseMove(entry(menu), 60, 25)
            mouseClick(entry(menu), 60, 25)
        }

        // Clicks "Check Video" and waits for the check's end; the labels shown on the way.
        function check(menu, expected) {
            compare(label(menu).text, "Check Video")
            const seen = []
            const record = () => seen.push(label(menu).text)
            label(menu).textChanged.connect(record)
            clickVideo(menu)
            tryVerify(() => seen.indexOf("Video Checking...") >= 0
                            && label(menu).text === expected, 120000, "the check ends")
            label(menu).textChanged.disconnect(record)
            return seen
        }

        function test_check_data() {
            return [
                { tag: "clip page", path: "/page.html", label: "Download Video" },
                { tag: "page without video", path: "/plain.html", label: "No Video" },
            ]
        }

        function test_check(data) {
            const tab = openLoaded(host.browser, data.path)
            open(host.menu)
            // Marked checked before the checker starts, the entry may show "No Video" first.
            const seen = check(host.menu, data.label)
            compare(seen.slice(seen.indexOf("Video Checking...")),
                    ["Video Checking...", data.label])
            verify(host.menu.visible, "the menu stays open")
            compare(host.quillon.userActions.length, 1)
            compare(host.quillon.userActions[0].name, "User pressed check video ")
            verify(host.quillon.userActions[0].left === tab.webEngineView)
            compare(host.quillon.userActions[0].right, null)
            verify(tab.vevovovirVideo.checked)
            keep(grabScene(), "captureoptions-video-" + data.tag.replace(/ /g, "-") + ".png")
        }

        // After "No Video" the entry is inert until the left tab's address changes; the
        // right browser's pages reset nothing.
        function test_noVideoIsInertUntilTheLeftAddressChanges() {
            host.quillon.isDualShown = true
            const left = openLoaded(host.browser, "/plain.html")
            const right = openLoaded(host.splitBrowser, "/page.html")
            open(host.menu)
            check(host.menu, "No Video")
            clickVideo(host.menu)
            verify(host.menu.visible)
            compare(host.quillon.userActions.length, 1, "the click did nothing")
            compare(host.quillon.userActions[0].right, right.webEngineView)
            navigate(right, "/no-element.html")
            compare(label(host.menu).text, "No Video")
            navigate(left, "/page.html")
            compare(label(host.menu).text, "Check Video")
        }

        function test_download_data() {
            return [
                { tag: "no comment asked", menu: "menu", dual: false, answer: null, runs: true },
                { tag: "comment OK", menu: "commentingMenu", dual: false, answer: "commentOk",
                  runs: true },
                { tag: "comment cancelled", menu: "commentingMenu", dual: false,
                  answer: "commentCancel", runs: false },
                { tag: "dual view", menu: "menu", dual: true, answer: null, runs: true },
            ]
        }

        function test_download(data) {
            const menu = host[data.menu]
            host.quillon.isDualShown = data.dual
            const left = openLoaded(host.browser, "/page.html")
            const right = data.dual ? openLoaded(host.splitBrowser, "/plain.html") : null
            open(menu)
            check(menu, "Download Video")
            host.quillon.userActions = []
            clickVideo(menu)
            verify(!menu.visible, "the menu hides")
            if (data.answer !== null) {
                verify(host.commentDialog.visible)
                compare(host.quillon.downloads, [], "nothing before the dialog answers")
                keep(grabScene(), "captureoptions-video-comment.png")
                const button = findChild(host.commentDialog, data.answer)
                mouseClick(button, 50, 16)
            }
            if (!data.runs) {
                compare(host.quillon.userActions, [])
                compare(host.quillon.downloads, [])
                return
            }
            compare(host.quillon.userActions.length, 1)
            compare(host.quillon.userActions[0].name, "User pressed download video ")
            compare(host.quillon.downloads.length, 1)
            const download = host.quillon.downloads[0]
            verify(download.control === host.grid)
            verify(download.left === left.webEngineView)
            if (data.dual) {
                verify(download.right === right.webEngineView)
                verify(host.quillon.userActions[0].right === right.webEngineView)
            } else {
                compare(download.right, 0)
                compare(host.quillon.userActions[0].right, null)
            }
        }

        function test_i2pShowsTheLabelOnly() {
            host.config.i2pEnabled = true
            openLoaded(host.browser, "/page.html")
            open(host.menu)
            compare(label(host.menu).text, "Check Video")
            verify(!entry(host.menu).enabled)
            mouseMove(entry(host.menu), 60, 25)
            const image = grabScene()
            keep(image, "captureoptions-video-i2p.png")
            expectPixel(image, entry(host.menu), entry(host.menu).width - 4, 25, "#142A4B",
                        "no hover")
            expectTextColour(image, label(host.menu),
                             Qt.rect(0, 0, label(host.menu).width, label(host.menu).height),
                             "#D8E5F7", "label at rest")
            verify(!findChild(entry(host.menu), "rrToolTip").visible, "no tool tip")
            mouseClick(entry(host.menu), 60, 25)
            compare(host.quillon.userActions, [], "no check")
            verify(!host.browser.tabStack.currentTab.vevovovirVideo.checked)
        }
    }
}
