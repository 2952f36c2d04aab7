#include "platform/devices/devicemanager.h"

#include "qmlrendering.h"
#include "standinadb.h"
#include "xvfbtestmain.h"

#include <QApplication>
#include <QQmlContext>
#include <QQuickItem>
#include <QSignalSpy>
#include <QTest>

namespace {

// The mobile form's binding, in a window of the test's own: the names as the
// combo's texts, the choice written back into the manager.
const QByteArray Document = R"(
import QtQuick
import QtQuick.Controls
Rectangle {
    color: "white"
    ComboBox {
        objectName: "devices"
        x: 20; y: 20; width: 280
        model: deviceManager.devices
        textRole: "name"
        onActivated: (index) => deviceManager.device = deviceManager.devices[index]
    }
}
)";

const QByteArray Header = "List of devices attached\n";

} // namespace

class TestDeviceComboBox : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void namesListedAndChosen();

private:
    QStringList comboTexts(QQuickItem *combo) const;
    bool listAnew(const QByteArray &output);

    StandInAdb m_adb;
    DeviceManager m_manager;
};

void TestDeviceComboBox::initTestCase()
{
    QVERIFY(m_adb.isValid());
}

QStringList TestDeviceComboBox::comboTexts(QQuickItem *combo) const
{
    QStringList texts;
    for (int i = 0; i < combo->property("count").toInt(); ++i) {
        QString text;
        QMetaObject::invokeMethod(combo, "textAt", Q_RETURN_ARG(QString, text), Q_ARG(int, i));
        texts << text;
    }
    return texts;
}

bool TestDeviceComboBox::listAnew(const QByteArray &output)
{
    if (!m_adb.answer(output))
        return false;
    QSignalSpy changed(&m_manager, &DeviceManager::devicesChanged);
    m_manager.getDevices();
    return changed.wait();
}

void TestDeviceComboBox::namesListedAndChosen()
{
    QmlRendering rendering(QStringLiteral("quillon-devices"), QSize(320, 200));
    rendering.rootContext()->setContextProperty("deviceManager", &m_manager);
    QVERIFY2(rendering.loadInline(Document), qPrintable(rendering.errors()));
    QQuickItem *combo = rendering.item("devices");
    QVERIFY(combo);
    QCOMPARE(comboTexts(combo), QStringList());

    QVERIFY(listAnew(Header + "ZX1G22\tdevice\nR58M\toffline\nemulator-5554\tdevice\n"));
    QCOMPARE(comboTexts(combo), (QStringList{"ZX1G22", "emulator-5554"}));
    QCOMPARE(combo->property("displayText").toString(), QString("ZX1G22"));

    rendering.view().requestActivate();
    QVERIFY(QTest::qWaitForWindowActive(&rendering.view()));
    const QPoint centre = combo->mapToScene(QPointF(combo->width() / 2, combo->height() / 2))
                              .toPoint();
    QTest::mouseClick(&rendering.view(), Qt::LeftButton, Qt::NoModifier, centre);
    QObject *popup = combo->property("popup").value<QObject *>();
    QVERIFY(popup);
    QTRY_VERIFY(popup->property("opened").toBool());
    QVERIFY(!rendering.grab("devices-open").isNull());

    QTest::keyClick(&rendering.view(), Qt::Key_Down);
    QTest::keyClick(&rendering.view(), Qt::Key_Return);
    QTRY_VERIFY(!popup->property("visible").toBool());
    QVERIFY(m_manager.device());
    QCOMPARE(m_manager.device()->name(), QString("emulator-5554"));
    QCOMPARE(combo->property("displayText").toString(), QString("emulator-5554"));
    QVERIFY(!rendering.grab("devices-chosen").isNull());

    // A new listing forgets the choice; the form must choose again.
    QVERIFY(listAnew(Header + "R58M\tdevice\n"));
    QCOMPARE(m_manager.device(), nullptr);
    QCOMPARE(comboTexts(combo), QStringList{"R58M"});
}

int main(int argc, char *argv[])
{
    return runOnOwnXvfb<TestDeviceComboBox, QApplication>(argc, argv, QSize(640, 480));
}

#include "tst_devicecombobox.moc"
