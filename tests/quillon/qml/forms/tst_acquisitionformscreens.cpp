#include "acquisitionformdriver.h"

#include "casemanagerharness.h"

#include "controller/quilloncontroller.h"

#include <QApplication>
#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>

#include <memory>

// The start of a web acquisition with video recording on, over the screens of
// the offscreen platform's configuration. With two screens at the scalings 1
// and 1.25 the video warning comes, after the network one when that applies;
// the same program run with one screen starts without it.
class TestAcquisitionFormScreens : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void videoWarning_data();
    void videoWarning();
    void oneScreenStartsWithoutVideoWarning_data();
    void oneScreenStartsWithoutVideoWarning();

private:
    QQuickWindow *window() const { return m_harness->mainWindow(); }
    // The open confirmation's title once it has opened; empty when none did.
    QObject *confirmation() const;
    // Opens the form, leaves video recording on and network traffic as asked
    // and presses START; m_ok counts the form's acceptances.
    bool start(bool traffic);
    // Answers the network warning that opens first when traffic is recorded.
    bool confirmNetworkWarning();

    std::unique_ptr<CaseManagerHarness> m_harness;
    std::unique_ptr<AcquisitionFormDriver> m_form;
    std::unique_ptr<QSignalSpy> m_ok;
    QList<qreal> m_scalings;
};

void TestAcquisitionFormScreens::initTestCase()
{
    for (const QScreen *screen : QGuiApplication::screens())
        m_scalings.append(screen->devicePixelRatio());
    const QList<QList<qreal>> layouts{{1.0, 1.25}, {1.0}};
    QVERIFY2(layouts.contains(m_scalings), "a screen layout of the test's own");
    m_harness = std::make_unique<CaseManagerHarness>();
    QVERIFY(m_harness->prepare());
    QVERIFY(m_harness->start());
    QVERIFY(window());
    QTRY_VERIFY(window()->isExposed());
}

void TestAcquisitionFormScreens::cleanup()
{
    m_ok.reset();
    m_form.reset();
}

QObject *TestAcquisitionFormScreens::confirmation() const
{
    QObject *dialog = nullptr;
    return QTest::qWaitFor([&] {
        return (dialog = m_form->popup("acquisitionFormConfirmation")) != nullptr;
    }) ? dialog : nullptr;
}

void TestAcquisitionFormScreens::videoWarning_data()
{
    QTest::addColumn<bool>("traffic");
    QTest::addColumn<QString>("answer");
    QTest::newRow("video only, confirmed") << false << "confirmation2Ok";
    QTest::newRow("video only, refused") << false << "confirmation2Cancel";
    QTest::newRow("after the network warning") << true << "confirmation2Ok";
}

bool TestAcquisitionFormScreens::start(bool traffic)
{
    m_form = std::make_unique<AcquisitionFormDriver>(window());
    if (!m_form->open())
        return false;
    QObject *acquisition = m_form->acquisition();
    if (!acquisition->property("doVideoRecording").toBool())
        return false;
    if (!traffic && !m_form->click(m_form->item("networkTrafficCheckBox")))
        return false;
    if (acquisition->property("doNetworkTraffic").toBool() != traffic)
        return false;
    m_ok = std::make_unique<QSignalSpy>(m_form->form(), SIGNAL(onOk()));
    return m_form->click(m_form->item("acquisitionFormStart"));
}

bool TestAcquisitionFormScreens::confirmNetworkWarning()
{
    const QPointer<QObject> network = confirmation();
    if (!network || network->property("width").toInt() != 700
        || !m_form->click(m_form->popupItem(network, "confirmation2Ok")))
        return false;
    // Destroyed once closed; a warning after it is a dialog of its own.
    return QTest::qWaitFor([&] { return network.isNull(); });
}

void TestAcquisitionFormScreens::videoWarning()
{
    if (m_scalings.size() != 2)
        QSKIP("the run with two screens of different scalings");
    QFETCH(bool, traffic);
    QFETCH(QString, answer);
    QVERIFY(start(traffic));
    if (traffic)
        QVERIFY(confirmNetworkWarning());
    QObject *dialog = confirmation();
    QVERIFY(dialog);
    QCOMPARE(dialog->property("confirmationTitle").toString(), QString("ATTENTION"));
    QCOMPARE(dialog->property("width").toInt(), 380);
    QCOMPARE(dialog->property("height").toInt(), 150);
    QCOMPARE(dialog->property("confirmationText").toString(),
             QString("Multiple monitors with different scaling factors detected.\n"
                     "On some systems, this may cause occasional video glitches."));
    QVERIFY(m_form->grab("acquisition-form-video-warning"));
    QCOMPARE(m_ok->size(), 0);
    QVERIFY(m_form->click(m_form->popupItem(dialog, answer)));
    const bool confirmed = answer == "confirmation2Ok";
    QTRY_COMPARE(m_ok->size(), confirmed ? 1 : 0);
    QTRY_VERIFY(!m_form->popup("acquisitionFormConfirmation"));
    QCOMPARE(m_form->isOpen(), !confirmed);
}

void TestAcquisitionFormScreens::oneScreenStartsWithoutVideoWarning_data()
{
    QTest::addColumn<bool>("traffic");
    QTest::newRow("video only") << false;
    QTest::newRow("after the network warning") << true;
}

void TestAcquisitionFormScreens::oneScreenStartsWithoutVideoWarning()
{
    if (m_scalings.size() != 1)
        QSKIP("the run with one screen");
    QFETCH(bool, traffic);
    QVERIFY(start(traffic));
    if (traffic)
        QVERIFY(confirmNetworkWarning());
    QTRY_COMPARE(m_ok->size(), 1);
    QVERIFY(!m_form->popup("acquisitionFormConfirmation"));
    QTRY_VERIFY(!m_form->isOpen());
}

int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    TestAcquisitionFormScreens test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_acquisitionformscreens.moc"
