/*
 * Starts a web acquisition on two screens of unequal scaling and follows the confirmations that
 * come before the form's onOk signal. The screens come from the environment the program is started
 * in, and initTestCase() checks them before it builds the shared harness. Each data row then opens
 * a form of its own, answers one or two dialogs and checks whether the start went through.
 */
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

// The start of a web acquisition with two screens at the scalings 1 and 1.25
// (the offscreen platform's configuration): video recording on, the video
// warning comes, after the network one when that applies.
class TestAcquisitionFormScreens : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void videoWarning_data();
    void videoWarning();

private:
    QQuickWindow *window() const { return m_harness->mainWindow(); }
    // The open confirmation's title once it has opened; empty when none did.
    QObject *confirmation() const;

    std::unique_ptr<CaseManagerHarness> m_harness;
    std::unique_ptr<AcquisitionFormDriver> m_form;
};

void TestAcquisitionFormScreens::initTestCase()
{
    const QList<QScreen *> screens = QGuiApplication::screens();
    // Nothing here sets the screens up, so a wrong platform configuration shows at once instead of
    // as a missing warning later.
    QCOMPARE(screens.size(), 2);
    QCOMPARE(screens.at(0)->devicePixelRatio(), 1.0);
    QCOMPARE(screens.at(1)->devicePixelRatio(), 1.25);
    m_harness = std::make_unique<CaseManagerHarness>();
    QVERIFY(m_harness->prepare());
    QVERIFY(m_harness->start());
    QVERIFY(window());
    QTRY_VERIFY(window()->isExposed());
}

void TestAcquisitionFormScreens::cleanup()
{
    m_form.reset();
}

// Polls for up to five seconds, the default of qWaitFor(). The lambda stores each lookup in the
// captured variable, so the dialog found is returned, or null when the time runs out.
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

void TestAcquisitionFormScreens::videoWarning()
{
    QFETCH(bool, traffic);
    QFETCH(QString, answer);
    m_form = std::make_unique<AcquisitionFormDriver>(window());
    QVERIFY(m_form->open());
    QObject *acquisition = m_form->acquisition();
    QCOMPARE(acquisition->property("doVideoRecording").toBool(), true);
    // The switch is on when the form opens, so one click is needed only for the rows without
    // traffic. The comparison below checks both kinds.
    if (!traffic)
        QVERIFY(m_form->click(m_form->item("networkTrafficCheckBox")));
    QCOMPARE(acquisition->property("doNetworkTraffic").toBool(), traffic);
    QSignalSpy ok(m_form->form(), SIGNAL(onOk()));
    QVERIFY(m_form->click(m_form->item("acquisitionFormStart")));
    QObject *dialog = confirmation();
    QVERIFY(dialog);
    if (traffic) {
        QCOMPARE(dialog->property("width").toInt(), 700);
        // Becomes null when the dialog is destroyed. Both dialogs answer to the same name, so
        // without this wait the next lookup could return the first one again.
        const QPointer<QObject> network = dialog;
        QVERIFY(m_form->click(m_form->popupItem(dialog, "confirmation2Ok")));
        // Destroyed once closed; the next one is a dialog of its own.
        QTRY_VERIFY(!network);
        dialog = confirmation();
        QVERIFY(dialog);
    }
    QCOMPARE(dialog->property("confirmationTitle").toString(), QString("ATTENTION"));
    // The size tells the two dialogs apart: 700 wide for the network warning, 380 by 150 for this
    // one.
    QCOMPARE(dialog->property("width").toInt(), 380);
    QCOMPARE(dialog->property("height").toInt(), 150);
    QCOMPARE(dialog->property("confirmationText").toString(),
             QString("Multiple monitors with different scaling factors detected.\n"
                     "On some systems, this may cause occasional video glitches."));
    QVERIFY(m_form->grab("acquisition-form-video-warning"));
    // Still no signal, even where the network warning was already confirmed: the start waits for
    // the last answer.
    QCOMPARE(ok.size(), 0);
    QVERIFY(m_form->click(m_form->popupItem(dialog, answer)));
    const bool confirmed = answer == "confirmation2Ok";
    // A refusal meets the expected 0 at once. The dialog must then be gone, and the form closes
    // only on a confirmed start.
    QTRY_COMPARE(ok.size(), confirmed ? 1 : 0);
    QTRY_VERIFY(!m_form->popup("acquisitionFormConfirmation"));
    QCOMPARE(m_form->isOpen(), !confirmed);
}

int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    TestAcquisitionFormScreens test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_acquisitionformscreens.moc"
