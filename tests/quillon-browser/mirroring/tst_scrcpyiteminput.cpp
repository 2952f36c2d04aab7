#include "mirroring/scrcpyitem.h"
#include "mirroringkit/deviceobserver.h"
#include "mirroringkit/deviceparams.h"
#include "mirroringkit/idevice.h"
#include "mirroringkit/idevicemanage.h"

#include "adbserver.h"
#include "colourbandstream.h"
#include "fakeadbdevice.h"
#include "scrcpyitemwindow.h"
#include "xvfbserver.h"

#include <QColor>
#include <QFile>
#include <QGuiApplication>
#include <QHostAddress>
#include <QScreen>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <QWheelEvent>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

namespace {

constexpr int TimeoutMs = 30000;
const QString Artifacts = QStringLiteral(TEST_ARTIFACTS);
const QSize ItemSize(800, 600);
const QSize PhoneFrame(1080, 2400);
// A click lands on a whole logical pixel, about four device pixels here.
constexpr int PositionTolerance = 5;
// Of each colour channel, against the bands' limited-range BT.709 values.
constexpr int ColourTolerance = 3;
// Android key codes.
constexpr quint32 HomeKey = 3;
constexpr quint32 BackKey = 4;
constexpr quint32 KeyZ = 54;
constexpr int Down = 0;
constexpr int Up = 1;

quint16 freePort()
{
    QTcpServer probe;
    return probe.listen(QHostAddress::LocalHost) ? probe.serverPort() : 0;
}

// A fake device joined by the test's adb server and connected through the
// mirroring layer with the server file it accepts.
class ConnectedFakeDevice
{
public:
    ConnectedFakeDevice(const QSize &videoSize, int frameCount)
    {
        FakeDeviceSettings settings;
        settings.serverFile = QByteArrayLiteral("PK\x03\x04 server of the item's tests");
        settings.videoSize = videoSize;
        settings.frameCount = frameCount;
        m_device = std::make_unique<FakeAdbDevice>(settings);
    }
    ~ConnectedFakeDevice() { qsc::IDeviceManage::getInstance().disconnectDevice(serial()); }
    ConnectedFakeDevice(const ConnectedFakeDevice &) = delete;
    ConnectedFakeDevice &operator=(const ConnectedFakeDevice &) = delete;

    // The connection asked for; its outcome comes with waitConnected.
    bool begin(AdbServer &adb, QString *error)
    {
        QFile file(m_folder.filePath(QStringLiteral("scrcpy-server")));
        if (!m_folder.isValid() || !file.open(QIODevice::WriteOnly)
            || file.write(m_device->settings().serverFile)
                   != m_device->settings().serverFile.size()) {
            *error = QStringLiteral("cannot write the server file");
            return false;
        }
        file.close();
        if (!m_device->start()) {
            *error = m_device->error();
            return false;
        }
        if (!adb.connectDevice(m_device->port())) {
            *error = adb.error();
            return false;
        }
        qsc::DeviceParams params;
        params.serial = serial();
        params.serverLocalPath = file.fileName();
        params.localPort = freePort();
        params.scid = quint32(m_device->port() % 9999 + 1);
        m_connected = std::make_unique<QSignalSpy>(&qsc::IDeviceManage::getInstance(),
                                                   &qsc::IDeviceManage::deviceConnected);
        if (!qsc::IDeviceManage::getInstance().connectDevice(params)) {
            *error = QStringLiteral("the layer refused the connection");
            return false;
        }
        return true;
    }

    bool waitConnected()
    {
        const auto succeeded = [this] {
            for (const QList<QVariant> &arguments : *m_connected) {
                if (arguments.at(1).toString() == serial())
                    return arguments.at(0).toBool();
            }
            return false;
        };
        return QTest::qWaitFor([&] { return succeeded(); }, TimeoutMs);
    }

    QString serial() const { return m_device->serial(); }
    FakeAdbDevice &fake() { return *m_device; }
    QPointer<qsc::IDevice> device() const
    {
        return qsc::IDeviceManage::getInstance().getDevice(serial());
    }

private:
    QTemporaryDir m_folder;
    std::unique_ptr<FakeAdbDevice> m_device;
    std::unique_ptr<QSignalSpy> m_connected;
};

// Counts the frames its device hands over.
class FrameCounter : public qsc::DeviceObserver
{
public:
    void onFrame(int, int, uint8_t *, uint8_t *, uint8_t *, int, int, int) override { ++frames; }
    int frames = 0;
};

// An item whose memory is spoilt when it is freed: a frame the device still
// handed to it would crash, not land on what its destructor left behind.
class SpoiltOnDeleteItem : public ScrcpyItem
{
public:
    static void *operator new(std::size_t size)
    {
        if (void *memory = std::malloc(size))
            return memory;
        throw std::bad_alloc();
    }
    static void operator delete(void *memory, std::size_t size)
    {
        std::memset(memory, 0xA5, size);
        std::free(memory);
    }
};

// One notch away from the user, as the window gets it from the pointer.
void turnWheel(QWindow *window, const QPoint &position)
{
    QWheelEvent wheel(position, window->mapToGlobal(position), QPoint(), QPoint(0, 120),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QGuiApplication::sendEvent(window, &wheel);
}

} // namespace

Q_DECLARE_METATYPE(Qt::MouseButton)
Q_DECLARE_METATYPE(Qt::KeyboardModifiers)

// The item's input as a person gives it, on an Xvfb display of the test's own,
// reaching the fake device through the real adb and the mirroring layer.
class TestScrcpyItemInput : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void deviceStreamShowsTheBands();
    void pressAndReleaseTouchTheFrameCentre();
    void buttonsGiveTheirActionOnly_data();
    void buttonsGiveTheirActionOnly();
    void rightDoubleClickBacksOrTurnsTheScreenOn();
    void releaseOutsideLandsOnTheNearestEdge_data();
    void releaseOutsideLandsOnTheNearestEdge();
    void wheelScrollsAtThePointer();
    void keysArrive_data();
    void keysArrive();
    void withoutDeviceNothingIsSent();
    void destroyedItemLeavesTheObservers();

private:
    QWindow *window() { return &m_shown->window(); }
    // The centre of the drawn frame, in the window's logical pixels.
    QPoint drawnCentre() const;
    // The messages the device got from index from on, up to a key press and
    // release of Z sent after them through the item.
    QList<FakeControlMessage> messagesBeforeMarker(qsizetype from);
    static QString describe(const QList<FakeControlMessage> &messages);

    qreal m_ratio = 1.0;
    std::unique_ptr<AdbServer> m_adb;
    std::unique_ptr<ConnectedFakeDevice> m_phone;
    std::unique_ptr<ScrcpyItemWindow> m_shown;
};

void TestScrcpyItemInput::initTestCase()
{
    m_ratio = QGuiApplication::primaryScreen()->devicePixelRatio();
    QCOMPARE(m_ratio, QByteArray(SCALE_FACTOR).toDouble());
    m_adb = std::make_unique<AdbServer>();
    QVERIFY2(m_adb->isValid(), qPrintable(m_adb->error()));
    m_shown = std::make_unique<ScrcpyItemWindow>(ItemSize);
    QVERIFY(m_shown->exposed());
    m_phone = std::make_unique<ConnectedFakeDevice>(PhoneFrame, 3);
    QString error;
    QVERIFY2(m_phone->begin(*m_adb, &error), qPrintable(error));
    // Attached as the manager attaches it, here before the few frames can come.
    ScrcpyItem *item = m_shown->item();
    item->setDeviceSerial(m_phone->serial());
    m_phone->device()->registerDeviceObserver(item);
    QVERIFY(m_phone->waitConnected());
    QTRY_COMPARE_WITH_TIMEOUT(item->frameSize(), PhoneFrame, TimeoutMs);
    QTRY_VERIFY_WITH_TIMEOUT(item->showSize().isValid(), TimeoutMs);
    QVERIFY(m_phone->fake().controlMessages().isEmpty());
}

// The device's own stream, decoded by the layer, shows its bands in their colours.
void TestScrcpyItemInput::deviceStreamShowsTheBands()
{
    const ScrcpyItem *item = m_shown->item();
    const QImage image = m_shown->grab(Artifacts, QStringLiteral("device-stream"));
    const QRect drawn(QPoint(item->showOffset().width(), item->showOffset().height()),
                      item->showSize());
    for (int index = 0; index < ColourBandStream::BandCount; ++index) {
        const ColourBand &band = ColourBandStream::bands()[index];
        for (const qreal height : {0.05, 0.5, 0.95}) {
            const QPoint at(drawn.x()
                                + int((index + 0.5) / ColourBandStream::BandCount * drawn.width()),
                            drawn.y() + int(height * drawn.height()));
            const QRgb pixel = image.pixel(at);
            QVERIFY2(qAbs(qRed(pixel) - qRed(band.rgb)) <= ColourTolerance
                         && qAbs(qGreen(pixel) - qGreen(band.rgb)) <= ColourTolerance
                         && qAbs(qBlue(pixel) - qBlue(band.rgb)) <= ColourTolerance,
                     qPrintable(QStringLiteral("%1 at (%2, %3) is %4")
                                    .arg(QLatin1String(band.name))
                                    .arg(at.x())
                                    .arg(at.y())
                                    .arg(QColor(pixel).name())));
        }
    }
}

void TestScrcpyItemInput::cleanupTestCase()
{
    m_shown.reset();
    m_phone.reset();
    if (m_adb)
        QVERIFY(m_adb->stop());
}

QPoint TestScrcpyItemInput::drawnCentre() const
{
    const ScrcpyItem *item = m_shown->item();
    const QPointF centre(item->showOffset().width() + item->showSize().width() / 2.0,
                         item->showOffset().height() + item->showSize().height() / 2.0);
    return (centre / m_ratio).toPoint();
}

QList<FakeControlMessage> TestScrcpyItemInput::messagesBeforeMarker(qsizetype from)
{
    QTest::keyClick(window(), Qt::Key_Z);
    const auto markerArrived = [this, from] {
        const QList<FakeControlMessage> messages = m_phone->fake().controlMessages();
        return messages.size() >= from + 2
               && messages.last().type == FakeControlMessage::InjectKeycode
               && messages.last().keycode == KeyZ && messages.last().action == Up;
    };
    if (!QTest::qWaitFor(markerArrived, TimeoutMs))
        return {};
    QList<FakeControlMessage> messages = m_phone->fake().controlMessages().mid(from);
    messages.resize(messages.size() - 2);
    return messages;
}

QString TestScrcpyItemInput::describe(const QList<FakeControlMessage> &messages)
{
    QStringList lines;
    for (const FakeControlMessage &message : messages)
        lines << QStringLiteral("type %1 action %2 key %3 at (%4, %5)")
                     .arg(message.type)
                     .arg(message.action)
                     .arg(message.keycode)
                     .arg(message.x)
                     .arg(message.y);
    return lines.join(QStringLiteral("; "));
}

// A click at the centre of the drawn frame is a touch down and up at the
// frame's centre, in the device's frame size.
void TestScrcpyItemInput::pressAndReleaseTouchTheFrameCentre()
{
    const qsizetype from = m_phone->fake().controlMessages().size();
    QTest::mousePress(window(), Qt::LeftButton, {}, drawnCentre());
    QTest::mouseRelease(window(), Qt::LeftButton, {}, drawnCentre());
    const QList<FakeControlMessage> touches = messagesBeforeMarker(from);
    QCOMPARE(touches.size(), 2);
    for (const FakeControlMessage &touch : touches) {
        QCOMPARE(touch.type, int(FakeControlMessage::InjectTouch));
        QVERIFY2(qAbs(touch.x - PhoneFrame.width() / 2) <= PositionTolerance,
                 qPrintable(describe(touches)));
        QVERIFY2(qAbs(touch.y - PhoneFrame.height() / 2) <= PositionTolerance,
                 qPrintable(describe(touches)));
        QCOMPARE(QSize(touch.frameWidth, touch.frameHeight), PhoneFrame);
    }
    QCOMPARE(touches.at(0).action, Down);
    QVERIFY(touches.at(0).pressure > 0);
    QCOMPARE(touches.at(1).action, Up);
    QCOMPARE(touches.at(1).pressure, 0);
    QCOMPARE(QPoint(touches.at(1).x, touches.at(1).y), QPoint(touches.at(0).x, touches.at(0).y));
}

void TestScrcpyItemInput::buttonsGiveTheirActionOnly_data()
{
    QTest::addColumn<Qt::MouseButton>("button");
    QTest::addColumn<quint32>("keycode");
    QTest::newRow("middle: Home") << Qt::MiddleButton << HomeKey;
    QTest::newRow("right: Back") << Qt::RightButton << BackKey;
}

// A middle or right click is the device's Home or Back key, pressed and
// released, and no touch: neither its press nor its release.
void TestScrcpyItemInput::buttonsGiveTheirActionOnly()
{
    QFETCH(Qt::MouseButton, button);
    QFETCH(quint32, keycode);
    const qsizetype from = m_phone->fake().controlMessages().size();
    QTest::mouseClick(window(), button, {}, drawnCentre());
    const QList<FakeControlMessage> sent = messagesBeforeMarker(from);
    QCOMPARE(sent.size(), 2);
    for (int index = 0; index < 2; ++index) {
        QCOMPARE(sent.at(index).type, int(FakeControlMessage::InjectKeycode));
        QCOMPARE(sent.at(index).keycode, keycode);
        QCOMPARE(sent.at(index).action, index == 0 ? Down : Up);
    }
}

// The second click of a right double click also asks for back or screen on,
// with the pressed flag false; no touch is sent.
void TestScrcpyItemInput::rightDoubleClickBacksOrTurnsTheScreenOn()
{
    const qsizetype from = m_phone->fake().controlMessages().size();
    QTest::mouseDClick(window(), Qt::RightButton, {}, drawnCentre());
    const QList<FakeControlMessage> sent = messagesBeforeMarker(from);
    int backOrScreenOn = 0;
    for (const FakeControlMessage &message : sent) {
        QVERIFY2(message.type != FakeControlMessage::InjectTouch, qPrintable(describe(sent)));
        if (message.type == FakeControlMessage::BackOrScreenOn) {
            QCOMPARE(message.action, Up);
            ++backOrScreenOn;
        } else {
            QCOMPARE(message.keycode, BackKey);
        }
    }
    QCOMPARE(backOrScreenOn, 1);
}

void TestScrcpyItemInput::releaseOutsideLandsOnTheNearestEdge_data()
{
    QTest::addColumn<QPoint>("release");
    QTest::addColumn<QPoint>("framePoint");

    // The item's edge in the frame: at ratio 1 the frame is drawn 265 × 590 at
    // x 267, at ratio 2 535 × 1190 at x 532; the item's last 10 physical rows
    // lie below the frame.
    const struct
    {
        const char *name;
        qreal ratio;
        QPoint release;
        QPoint framePoint;
    } rows[] = {
        {"above", 1.0, {400, -40}, {542, 0}},
        {"below", 1.0, {400, 700}, {542, 2440}},
        {"left", 1.0, {-30, 295}, {-1088, 1200}},
        {"right", 1.0, {900, 295}, {2172, 1200}},
        {"beyond the corner", 1.0, {900, 700}, {2172, 2440}},
        {"above", 2.0, {400, -40}, {541, 0}},
        {"below", 2.0, {400, 700}, {541, 2420}},
        {"left", 2.0, {-30, 295}, {-1073, 1189}},
        {"right", 2.0, {900, 295}, {2155, 1189}},
        {"beyond the corner", 2.0, {900, 700}, {2155, 2420}},
    };
    for (const auto &row : rows) {
        if (row.ratio == m_ratio)
            QTest::newRow(row.name) << row.release << row.framePoint;
    }
}

// A touch dragged off the item ends where the pointer left it: at the nearest
// point of the item's edge.
void TestScrcpyItemInput::releaseOutsideLandsOnTheNearestEdge()
{
    QFETCH(QPoint, release);
    QFETCH(QPoint, framePoint);
    const qsizetype from = m_phone->fake().controlMessages().size();
    QTest::mousePress(window(), Qt::LeftButton, {}, drawnCentre());
    QTest::mouseRelease(window(), Qt::LeftButton, {}, release);
    const QList<FakeControlMessage> touches = messagesBeforeMarker(from);
    QCOMPARE(touches.size(), 2);
    const FakeControlMessage &up = touches.last();
    QCOMPARE(up.type, int(FakeControlMessage::InjectTouch));
    QCOMPARE(up.action, Up);
    QVERIFY2(qAbs(up.x - framePoint.x()) <= 1 && qAbs(up.y - framePoint.y()) <= 1,
             qPrintable(describe(touches)));
}

// A wheel turn over the drawn frame scrolls the device there.
void TestScrcpyItemInput::wheelScrollsAtThePointer()
{
    const qsizetype from = m_phone->fake().controlMessages().size();
    const QPoint centre = drawnCentre();
    turnWheel(window(), centre);
    const QList<FakeControlMessage> sent = messagesBeforeMarker(from);
    QCOMPARE(sent.size(), 1);
    const FakeControlMessage &scroll = sent.first();
    QCOMPARE(scroll.type, int(FakeControlMessage::InjectScroll));
    QVERIFY(qAbs(scroll.x - PhoneFrame.width() / 2) <= PositionTolerance);
    QVERIFY(qAbs(scroll.y - PhoneFrame.height() / 2) <= PositionTolerance);
    QCOMPARE(QSize(scroll.frameWidth, scroll.frameHeight), PhoneFrame);
    QVERIFY2(scroll.vScroll > 0, qPrintable(QString::number(scroll.vScroll)));
    QCOMPARE(scroll.hScroll, 0);
}

void TestScrcpyItemInput::keysArrive_data()
{
    QTest::addColumn<Qt::Key>("key");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::addColumn<quint32>("keycode");
    QTest::addColumn<quint32>("metaState");
    QTest::newRow("a") << Qt::Key_A << Qt::KeyboardModifiers() << 29u << 0u;
    QTest::newRow("shift a") << Qt::Key_A << Qt::KeyboardModifiers(Qt::ShiftModifier) << 29u << 1u;
    QTest::newRow("enter") << Qt::Key_Return << Qt::KeyboardModifiers() << 66u << 0u;
    QTest::newRow("backspace") << Qt::Key_Backspace << Qt::KeyboardModifiers() << 67u << 0u;
}

// Keys typed while the item has the focus are pressed and released on the device.
void TestScrcpyItemInput::keysArrive()
{
    QFETCH(Qt::Key, key);
    QFETCH(Qt::KeyboardModifiers, modifiers);
    QFETCH(quint32, keycode);
    QFETCH(quint32, metaState);
    const qsizetype from = m_phone->fake().controlMessages().size();
    QTest::keyClick(window(), key, modifiers);
    QList<FakeControlMessage> sent = messagesBeforeMarker(from);
    // A modifier key alone has no Android key code here: only the key itself arrives.
    QCOMPARE(sent.size(), 2);
    for (int index = 0; index < 2; ++index) {
        QCOMPARE(sent.at(index).type, int(FakeControlMessage::InjectKeycode));
        QCOMPARE(sent.at(index).keycode, keycode);
        QCOMPARE(sent.at(index).metaState, metaState);
        QCOMPARE(sent.at(index).action, index == 0 ? Down : Up);
    }
}

// An item whose serial has no connection sends nothing, whatever it is given,
// while another item's device is connected.
void TestScrcpyItemInput::withoutDeviceNothingIsSent()
{
    ScrcpyItemWindow other(ItemSize);
    QVERIFY(other.exposed());
    other.item()->setDeviceSerial(QStringLiteral("emulator-5554"));
    other.item()->setFrameSize(PhoneFrame);
    QWindow *otherWindow = &other.window();
    const QPoint centre = drawnCentre();
    const qsizetype from = m_phone->fake().controlMessages().size();

    QTest::mouseClick(otherWindow, Qt::LeftButton, {}, centre);
    QTest::mouseClick(otherWindow, Qt::MiddleButton, {}, centre);
    QTest::mouseClick(otherWindow, Qt::RightButton, {}, centre);
    QTest::mouseDClick(otherWindow, Qt::RightButton, {}, centre);
    turnWheel(otherWindow, centre);
    QTest::keyClick(otherWindow, Qt::Key_A);
    QCOMPARE(describe(messagesBeforeMarker(from)), QString());
}

// An item destroyed while its device goes on decoding is no longer handed frames.
void TestScrcpyItemInput::destroyedItemLeavesTheObservers()
{
    ConnectedFakeDevice small(QSize(160, 96), 4);
    QString error;
    QVERIFY2(small.begin(*m_adb, &error), qPrintable(error));
    const QPointer<qsc::IDevice> device = small.device();
    QVERIFY(device);
    auto *item = new SpoiltOnDeleteItem;
    item->setDeviceSerial(small.serial());
    device->registerDeviceObserver(item);
    delete item;
    FrameCounter counter;
    device->registerDeviceObserver(&counter);

    QVERIFY(small.waitConnected());
    QTRY_VERIFY_WITH_TIMEOUT(counter.frames > 0, TimeoutMs);
    device->deRegisterDeviceObserver(&counter);
}

int main(int argc, char **argv)
{
    return runItemTest(argc, argv, SCALE_FACTOR, [&] {
        TestScrcpyItemInput test;
        return QTest::qExec(&test, argc, argv);
    });
}

#include "tst_scrcpyiteminput.moc"
