import QtQuick
import ThemeTesting
import "qrc:/"

Rectangle {
    id: root
    width: 640
    height: 320
    color: "#071426"

    property var calls: []

    // A model of the test's own that records the status's calls on it.
    Component {
        id: recordingModel
        QtObject {
            property string name
            property bool storageMetricsReady: true
            property string totalSize: "12 MiB"
            property string diskSpaceLeft: "40 GiB"
            function beginStorageMonitoring() { root.calls = root.calls.concat(["begin " + name]) }
            function endStorageMonitoring() { root.calls = root.calls.concat(["end " + name]) }
        }
    }
    // Figures without the monitoring functions: shown, never monitored.
    Component {
        id: plainModel
        QtObject {
            property bool storageMetricsReady: true
            property string totalSize: "1 B"
            property string diskSpaceLeft: "2 B"
        }
    }
    Component {
        id: statusComponent
        AcquisitionStorageStatus {}
    }

    Column {
        id: stage
        x: 20
        y: 20
        spacing: 12
    }

    ThemeCase {
        id: testCase
        name: "AcquisitionStorageStatus"

        function cleanup() {
            root.calls = []
        }

        function status(properties) {
            const item = createTemporaryObject(statusComponent, stage, properties || {})
            verify(item)
            return item
        }

        function values(item) {
            const usage = findChild(item, "totalDiskUsage")
            const free = findChild(item, "diskSpaceLeft")
            return [findChild(usage, "storageValue").text, findChild(free, "storageValue").text]
        }

        function test_calls_data() {
            return [
                { tag: "active true, false, true", steps: [{ active: true }, { active: false },
                                                          { active: true }],
                  calls: ["begin A", "end A", "begin A"] },
                { tag: "active true twice", steps: [{ active: true }, { active: true }],
                  calls: ["begin A"] },
                { tag: "model replaced while active", steps: [{ active: true }, { model: "B" }],
                  calls: ["begin A", "end A", "begin B"] },
                { tag: "model replaced while inactive", steps: [{ model: "B" }, { active: true }],
                  calls: ["begin B"] },
                { tag: "model removed while active", steps: [{ active: true }, { model: "" }],
                  calls: ["begin A", "end A"] },
                { tag: "active destroyed", steps: [{ active: true }, { destroy: true }],
                  calls: ["begin A", "end A"] },
                { tag: "inactive destroyed", steps: [{ destroy: true }], calls: [] },
                { tag: "created active", created: true, steps: [{ destroy: true }],
                  calls: ["begin A", "end A"] },
            ]
        }

        function test_calls(data) {
            const models = {
                A: createTemporaryObject(recordingModel, root, { name: "A" }),
                B: createTemporaryObject(recordingModel, root, { name: "B" }),
                "": null
            }
            // Made outside the test's cleanup, so that its destruction is a step of its own.
            const item = statusComponent.createObject(stage, { acquisitionInformationModel: models.A,
                                                               active: !!data.created })
            for (const step of data.steps) {
                if (step.destroy) {
                    item.destroy()
                    wait(0)
                } else if (step.model !== undefined) {
                    item.acquisitionInformationModel = models[step.model]
                } else {
                    item.active = step.active
                }
            }
            compare(root.calls, data.calls)
            // Gone before the next case begins its count.
            if (!data.steps.some(step => step.destroy)) {
                item.destroy()
                wait(0)
            }
        }

        function test_modelWithoutMonitoring() {
            const item = status({ acquisitionInformationModel: createTemporaryObject(plainModel, root),
                                  active: true })
            verify(item.visible)
            compare(item.monitoredModel, null)
            compare(values(item), ["1 B", "2 B"])
            item.active = false
            verify(!item.visible)
        }

        function test_hiddenWithoutModel() {
            const item = status({ active: true })
            verify(!item.visible)
            compare(item.monitoredModel, null)
        }

        // The real model over a real folder: dashes until its first measurement, then the
        // figures; the last of two statuses to leave stops the re-measuring.
        function test_realModel() {
            verify(storageFolders.writeFile("real", "evidence.png", 1536))
            const model = storageFolders.model("real")
            const first = status({ acquisitionInformationModel: model })
            const second = status({ acquisitionInformationModel: model })
            compare(values(first), ["—", "—"])
            first.active = true
            tryVerify(() => model.storageMetricsReady, 20000, "first measurement")
            compare(values(first)[0], "1.5 KiB")
            verify(values(first)[1] !== "—")
            second.active = true
            tryVerify(() => storageFolders.rescanArmed(model), 20000, "re-measurement armed")
            first.active = false
            verify(storageFolders.rescanArmed(model), "one status still holds it")
            verify(storageFolders.writeFile("real", "second.bin", 1024))
            tryVerify(() => values(second)[0] === "2.5 KiB", 20000, "re-measured")
            tryVerify(() => storageFolders.rescanArmed(model), 20000, "armed after the change")
            second.destroy()
            wait(0)
            verify(!storageFolders.rescanArmed(model), "the last status released it")
        }

        function test_missingFolderShowsDashes() {
            const model = storageFolders.model("never-made")
            const item = status({ acquisitionInformationModel: model, active: true })
            tryVerify(() => storageFolders.rescanArmed(model), 20000, "measured once")
            verify(!model.storageMetricsReady)
            compare(values(item), ["—", "—"])
        }

        function test_layouts_data() {
            return [
                { tag: "normal dark", compact: false, light: false, height: 58,
                  plate: "#0A1628", usage: "#F9C712" },
                { tag: "compact dark", compact: true, light: false, height: 38,
                  plate: "#0A1628", usage: "#F9C712" },
                { tag: "normal light", compact: false, light: true, height: 58,
                  plate: "#F4F7FB", usage: "#8B6500" },
                { tag: "compact light", compact: true, light: true, height: 38,
                  plate: "#F4F7FB", usage: "#8B6500" },
            ]
        }

        function test_layouts(data) {
            const model = createTemporaryObject(recordingModel, root, { name: "A",
                                                                       totalSize: "1,024 KiB",
                                                                       diskSpaceLeft: "931 GiB" })
            const item = status({ acquisitionInformationModel: model, active: true,
                                  compact: data.compact, lightMode: data.light })
            compare(item.height, data.height)
            compare(item.width, 280)
            const image = grabScene()
            image.save(artifactDir + "/storage-status-" + data.tag.replace(" ", "-") + ".png")
            expectPixel(image, item, 140, 3, data.plate, "plate")
            const usage = findChild(findChild(item, "totalDiskUsage"), "storageValue")
            expectColourIn(image, usage, Qt.rect(0, 0, usage.width, usage.height), data.usage,
                           "usage value")
            const caption = findChild(findChild(item, "diskSpaceLeft"), "storageCaption")
            verify(!caption.truncated, "caption fits")
            compare(values(item), ["1,024 KiB", "931 GiB"])
        }
    }
}
