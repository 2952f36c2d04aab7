import QtQuick
import QtTest
import "qrc:/"

// The device view over a manager the cases drive: one listing at start, one
// connection request per listing with devices, and nothing else.
Item {
    id: root
    width: 300
    height: 500

    Component {
        id: viewComponent
        Mobile {
            anchors.fill: parent
        }
    }

    TestCase {
        name: "MobileView"
        when: windowShown

        function init() {
            ScrcpyManager.reset()
        }

        function createView() {
            const view = createTemporaryObject(viewComponent, root)
            verify(view)
            return view
        }

        function test_oneListingAtStart() {
            createView()
            compare(ScrcpyManager.listings, 1)
            wait(0)
            compare(ScrcpyManager.listings, 1)
        }

        function test_listings_data() {
            return [
                { tag: "a device", serials: ["SERIAL-1"], connecting: false, requests: 1 },
                { tag: "two devices", serials: ["SERIAL-1", "SERIAL-2"], connecting: false,
                  requests: 1 },
                { tag: "no device", serials: [], connecting: false, requests: 0 },
                { tag: "while connecting", serials: ["SERIAL-1"], connecting: true, requests: 0 },
            ]
        }

        // The item is made on the first listing with a device, and handed over once.
        function test_listings(data) {
            const view = createView()
            ScrcpyManager.currentlyConnecting = data.connecting
            ScrcpyManager.finishListing(data.serials)
            compare(ScrcpyManager.connectRequests.length, data.requests)
            if (data.requests > 0) {
                compare(ScrcpyManager.connectRequests[0], view.mirror)
                verify(!view.mirror.visible)
            } else {
                compare(view.mirror, null)
            }
        }

        // While the mirror shows, listings are no news; once the device left,
        // the next listing connects the same item again.
        function test_listingsWhileMirroring() {
            const view = createView()
            ScrcpyManager.finishListing(["SERIAL-1"])
            const item = view.mirror
            ScrcpyManager.deviceConnected("SERIAL-1")
            verify(item.visible)
            verify(item.activeFocus)
            ScrcpyManager.finishListing(["SERIAL-1"])
            compare(ScrcpyManager.connectRequests.length, 1)
            ScrcpyManager.deviceDisconnected("SERIAL-1")
            verify(!item.visible)
            verify(!item.activeFocus)
            ScrcpyManager.finishListing(["SERIAL-1"])
            compare(ScrcpyManager.connectRequests.length, 2)
            compare(ScrcpyManager.connectRequests[1], item)
            compare(view.mirror, item)
        }

        function test_deviceSignalsBeforeTheItem_data() {
            return [{ tag: "connected" }, { tag: "disconnected" }]
        }

        function test_deviceSignalsBeforeTheItem(data) {
            const view = createView()
            if (data.tag === "connected")
                ScrcpyManager.deviceConnected("SERIAL-1")
            else
                ScrcpyManager.deviceDisconnected("SERIAL-1")
            compare(view.mirror, null)
            compare(ScrcpyManager.connectRequests.length, 0)
        }

        // The device's frame size leaves the view and the item at the region's size.
        function test_frameSizeLeavesTheSize() {
            const view = createView()
            ScrcpyManager.finishListing(["SERIAL-1"])
            ScrcpyManager.deviceConnected("SERIAL-1")
            view.mirror.frameSize = Qt.size(1080, 2400)
            compare(view.width, root.width)
            compare(view.height, root.height)
            compare(view.mirror.width, root.width)
            compare(view.mirror.height, root.height)
        }
    }
}
