/*
 * Drives the web acquisition form with clicks and keys inside a running case manager and checks
 * what it leaves behind: the properties of its acquisition, the saved configuration and the onOk
 * signal. The harness is built once in initTestCase() and shared, while each case makes a form
 * driver of its own, which cleanup() drops. What a case sets on the controller or in the settings
 * therefore stays for the cases after it. main() needs the X server and its two monitors up before
 * the QApplication connects to them.
 */
#include "acquisitionformdriver.h"

#include "casemanagerharness.h"
#include "logcapture.h"
#include "xvfbtestmain.h"

#include "controller/quilloncontroller.h"
#include "settings/configuration.h"

#include "foundation/proxy.h"

#include <QApplication>
#include <QJsonArray>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>

#include <memory>

namespace {

// The first agent is both the default and the head of the seeded list, so choosing the second one
// is a real change.
const QString FirstAgent = QStringLiteral("Mozilla/5.0 (X11; Linux x86_64) First/1.0");
const QString SecondAgent = QStringLiteral("Mozilla/5.0 (Windows NT 10.0) Second/2.0");
const QString StoredPassword = QStringLiteral("s3cret-Proxy-Word");

// Agents of the test's own, and a configured proxy whose stored exit differs
// from every stored proxy's, so that the provisional address shows its source.
QJsonObject seedConfiguration()
{
    // "browser.general" is one key with a dot in it, not a nested object, and is read back by that
    // same name. The IPs lie in ranges reserved for documentation.
    return {{"browser.general",
             QJsonObject{{"agents", QJsonArray{FirstAgent, SecondAgent}},
                         {"defaultagent", FirstAgent},
                         {"agent", FirstAgent}}},
            {"proxy", QJsonObject{{"name", "configured"},
                                  {"enabled", false},
                                  {"type", "HTTP"},
                                  {"ip", "192.0.2.1"},
                                  {"port", "3128"},
                                  {"publicip", "198.51.100.9"},
                                  {"country", "Norway"}}}};
}

} // namespace

// The web acquisition form over the real controller and settings, opened on
// the main window as its openers open it, on a display of the test's own with
// two monitors at the same scaling. One controller for all cases: it holds
// the splash for eight seconds.
class TestAcquisitionForm : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();

    void openingShowsDefaults();
    void chosenAgentIsSaved();
    void contentLanguage_data();
    void contentLanguage();
    void start_data();
    void start();

private:
    QQuickWindow *window() const { return m_harness->mainWindow(); }
    QuillonController *controller() const { return m_harness->controller(); }
    bool untick(const QString &option);
    bool clickDialogButton(const QString &button);

    // Declared before the form driver, which works on this harness's window: members are destroyed
    // in reverse order, so the driver goes first.
    std::unique_ptr<CaseManagerHarness> m_harness;
    std::unique_ptr<AcquisitionFormDriver> m_form;
};

void TestAcquisitionForm::initTestCase()
{
    CaseManagerHarness::Options options;
    options.configuration = seedConfiguration();
    m_harness = std::make_unique<CaseManagerHarness>(options);
    QVERIFY(m_harness->prepare());
    QVERIFY(m_harness->start());
    QVERIFY(window());
    // Clicks and grabs need a window that is really shown, so the cases wait for its exposure
    // here, once for all of them.
    QTRY_VERIFY(window()->isExposed());
    // One proxy with a login, country and exit, one with these left empty. The list then counts
    // exactly two, so the proxy of the seeded configuration is not among them.
    controller()->addProxy("Shop proxy", "203.0.113.20", "8080", "shopper", StoredPassword,
                           "SOCKS5", "Italy", "203.0.113.7");
    controller()->addProxy("Bare proxy", "203.0.113.30", "1080", "", "", "HTTP", "", "");
    QTRY_COMPARE(controller()->proxies().size(), 2);
}

// QTest calls this after each case and each data row, failed ones included. An object without an
// "opened" property yields an invalid variant, which reads as false, so the walk over all children
// passes it by.
void TestAcquisitionForm::cleanup()
{
    m_form.reset();
    // A dialog a failed case left open.
    for (QObject *popup : window()->contentItem()->findChildren<QObject *>())
        if (popup->property("opened").toBool())
            QMetaObject::invokeMethod(popup, "close");
}

// True only if the switch was on and one click turned it off; a missing row or a switch already
// off gives false without a click. The state is read from the row, the click goes to its box:
// "networkTrafficCheck" and "networkTrafficCheckBox".
bool TestAcquisitionForm::untick(const QString &option)
{
    QQuickItem *row = m_form->item(option);
    if (!row || !row->property("checked").toBool())
        return false;
    m_form->click(m_form->item(option + "Box"));
    return !row->property("checked").toBool();
}

// Looks for the dialog once and does not wait, so the caller must have seen it open first, as
// start() does.
bool TestAcquisitionForm::clickDialogButton(const QString &button)
{
    QObject *dialog = m_form->popup("acquisitionFormConfirmation");
    return dialog && m_form->click(m_form->popupItem(dialog, button));
}

// Whatever was running elsewhere, the status starts empty; the saved agent
// is emptied while the box shows the first one; the traffic switch follows
// the capture program.
void TestAcquisitionForm::openingShowsDefaults()
{
    // Set to 0 beforehand, so that the -1 expected below must come from opening the form.
    controller()->setConnectionStatus(0);
    m_form = std::make_unique<AcquisitionFormDriver>(window());
    QVERIFY(m_form->open());
    QCOMPARE(controller()->connectionStatus(), -1);
    QCOMPARE(m_form->item("acquisitionFormStatus")->property("text").toString(), QString());
    QCOMPARE(m_form->item("acquisitionUserAgent")->property("currentText").toString(), FirstAgent);
    const QJsonObject browser = AcquisitionFormDriver::savedConfiguration()
                                    .value("browser.general").toObject();
    // A missing key would read as an empty string too; this check tells an emptied agent from a
    // removed one.
    QVERIFY(browser.contains("defaultagent"));
    QCOMPARE(browser.value("defaultagent").toString(), QString());
    QObject *acquisition = m_form->acquisition();
    // The expectations on the traffic switch hold only where the capture program is installed, so
    // its absence stops the case here, with a clear cause.
    QVERIFY(controller()->wiresharkExist());
    QCOMPARE(acquisition->property("doNetworkTraffic").toBool(), true);
    QCOMPARE(m_form->item("networkTrafficCheck")->property("checked").toBool(), true);
    QCOMPARE(acquisition->property("doVideoRecording").toBool(), true);
    // Only the prefix of the id is known ahead; the form's field is compared with the
    // acquisition's own value instead of a fixed text.
    QVERIFY(acquisition->property("uid").toString().startsWith("A-"));
    QCOMPARE(m_form->item("acquisitionFormUid")->property("text"), acquisition->property("uid"));
    QCOMPARE(m_form->item("acquisitionFormInvestigator")->property("text").toString(),
             QString("Ada Byron"));
    QCOMPARE(m_form->item("acquisitionContentLanguageInput")->property("text").toString(),
             QString("en-US"));
    QVERIFY(m_form->grab("acquisition-form-opened"));
    // The switch's first click ends the binding: the acquisition takes the
    // switch's state from then on.
    QVERIFY(untick("networkTrafficCheck"));
    QCOMPARE(acquisition->property("doNetworkTraffic").toBool(), false);
}

void TestAcquisitionForm::chosenAgentIsSaved()
{
    m_form = std::make_unique<AcquisitionFormDriver>(window());
    QVERIFY(m_form->open());
    QVERIFY(m_form->click(m_form->item("acquisitionUserAgent")));
    // The two rows are the two seeded agents. Polling also covers the time the list takes to open.
    QTRY_COMPARE(m_form->listRows().size(), 2);
    QCOMPARE(AcquisitionFormDriver::rowText(m_form->listRows().at(1)), SecondAgent);
    // The full text rests in a tool tip over the row.
    QVERIFY(m_form->hover(m_form->listRows().at(1)));
    QObject *tip = m_form->listRows().at(1)->findChild<QObject *>("formListOptionToolTip");
    QVERIFY(tip);
    // Polled, as a tool tip may open some time after the pointer comes to rest.
    QTRY_VERIFY(tip->property("opened").toBool());
    QCOMPARE(tip->property("text").toString(), SecondAgent);
    QVERIFY(m_form->grab("acquisition-form-agents"));
    QVERIFY(m_form->click(m_form->listRows().at(1)));
    // First the file on disk, then the settings object in memory: both must hold the choice.
    QTRY_COMPARE(AcquisitionFormDriver::savedConfiguration()
                     .value("browser.general").toObject().value("defaultagent").toString(),
                 SecondAgent);
    QCOMPARE(m_harness->configuration()->defaultAgent(), SecondAgent);
}

// "how" selects the way of entry in contentLanguage(); "stored" is the expected tag and, when
// typing, also the text typed. The picked tag must be among the configuration's languages, or the
// search for its row fails.
void TestAcquisitionForm::contentLanguage_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<QString>("stored");
    QTest::newRow("picked en-GB") << "pick" << "en-GB";
    QTest::newRow("typed de-CH") << "type" << "de-CH";
    QTest::newRow("cleared") << "clear" << "";
}

// The tag is stored, never the entry's name; typing stores the text as typed.
void TestAcquisitionForm::contentLanguage()
{
    QFETCH(QString, how);
    QFETCH(QString, stored);
    m_form = std::make_unique<AcquisitionFormDriver>(window());
    QVERIFY(m_form->open());
    QQuickItem *box = m_form->item("acquisitionContentLanguage");
    QQuickItem *input = m_form->item("acquisitionContentLanguageInput");
    QObject *acquisition = m_form->acquisition();
    if (how == "pick") {
        const QVariantList languages = m_harness->configuration()->contentLanguages();
        int index = -1;
        // Ends at the first match, since the index is then no longer negative. The keys need the
        // entry's position, not its tag.
        for (int i = 0; i < languages.size() && index < 0; ++i)
            if (languages.at(i).toMap().value("code").toString() == stored)
                index = i;
        QVERIFY(index >= 0);
        // The arrow opens the list; the keys walk it to the entry.
        QVERIFY(m_form->clickAt(box, box->width() - 12, box->height() / 2));
        auto *list = box->property("popup").value<QObject *>();
        QTRY_VERIFY(list->property("opened").toBool());
        // One press more than the index: the walk counts on nothing being highlighted at first, so
        // the first press lands on entry 0 and entry 3 takes four presses.
        for (int step = 0; step <= index; ++step)
            QTest::keyClick(window(), Qt::Key_Down);
        QTRY_COMPARE(box->property("highlightedIndex").toInt(), index);
        QVERIFY(m_form->grab("acquisition-form-languages"));
        QTest::keyClick(window(), Qt::Key_Return);
    } else {
        QVERIFY(m_form->click(input));
        // The field opens filled, so its text is selected and erased before typing. For the
        // "cleared" row the text typed afterwards is empty, which leaves the field as erased.
        QTest::keyClick(window(), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(window(), Qt::Key_Backspace);
        m_form->type(stored);
    }
    // The acquisition may follow the input a little later, hence the polling. The field itself
    // must also show the tag, even after an entry was picked from the list.
    QTRY_COMPARE(acquisition->property("contentLanguage").toString(), stored);
    QCOMPARE(input->property("text").toString(), stored);
}

// "answer" is the name of the dialog button to click, and "handedName" the acquisition's name once
// the start is over. A batch start puts "[bulk] " before the name; a refused one leaves the name
// as typed.
void TestAcquisitionForm::start_data()
{
    QTest::addColumn<bool>("batch");
    QTest::addColumn<bool>("traffic");
    QTest::addColumn<QString>("name");
    // The answer to the network warning: "", none shown.
    QTest::addColumn<QString>("answer");
    QTest::addColumn<bool>("started");
    QTest::addColumn<QString>("handedName");
    QTest::newRow("traffic off") << false << false << "Shop" << "" << true << "Shop";
    QTest::newRow("traffic on, confirmed") << false << true << "Shop" << "confirmation2Ok"
                                           << true << "Shop";
    QTest::newRow("traffic on, refused") << false << true << "Shop" << "confirmation2Cancel"
                                         << false << "Shop";
    QTest::newRow("batch") << true << false << "Shop" << "" << true << "[bulk] Shop";
    // With no name typed, the prefix stands alone and keeps its trailing space.
    QTest::newRow("batch without name") << true << false << "" << "" << true << "[bulk] ";
}

// Video recording stays on: with the monitors at one scaling no video warning
// comes. The proxy is saved and the route written at the click, whatever the
// answer.
void TestAcquisitionForm::start()
{
    QFETCH(bool, batch);
    QFETCH(bool, traffic);
    QFETCH(QString, name);
    QFETCH(QString, answer);
    QFETCH(bool, started);
    QFETCH(QString, handedName);
    m_form = std::make_unique<AcquisitionFormDriver>(window());
    QVERIFY(m_form->open(batch));
    QObject *acquisition = m_form->acquisition();
    if (!traffic)
        QVERIFY(untick("networkTrafficCheck"));
    if (!name.isEmpty()) {
        QVERIFY(m_form->click(m_form->item("acquisitionFormName")));
        m_form->type(name);
    }
    // No prefix yet: in the "batch" row the name reads "Shop" here and "[bulk] Shop" at the end,
    // so the prefix comes with the start.
    QCOMPARE(acquisition->property("name").toString(), name);
    // Set to true so that the false expected after the click shows that the click itself reset it.
    controller()->setUseAllProxies(true);
    QJsonObject written = AcquisitionFormDriver::savedConfiguration();
    // The click writes the proxy section, so it is left out of both snapshots; everything else
    // must come out equal.
    written.remove("proxy");
    // Set up before the click, or a signal sent during it would be missed. The signal is named by
    // string and looked up at run time.
    QSignalSpy ok(m_form->form(), SIGNAL(onOk()));
    QVERIFY(m_form->click(m_form->item("acquisitionFormStart")));
    QCOMPARE(controller()->useAllProxies(), false);
    QVERIFY(AcquisitionFormDriver::savedConfiguration().contains("proxy"));
    if (!answer.isEmpty()) {
        QObject *dialog = nullptr;
        // The assignment belongs to the polled expression: each try looks the dialog up anew, and
        // the last one leaves it in the variable for the checks below.
        QTRY_VERIFY((dialog = m_form->popup("acquisitionFormConfirmation")));
        QCOMPARE(dialog->property("confirmationTitle").toString(), QString("ATTENTION"));
        QCOMPARE(dialog->property("width").toInt(), 700);
        QCOMPARE(dialog->property("height").toInt(), 340);
        const QString text = dialog->property("confirmationText").toString();
        QVERIFY(text.startsWith("1) All the traffic made by your host will be recorded."));
        // The text is checked in three pieces, its start, a stretch across the first paragraph
        // break and its end, rather than word for word.
        QVERIFY(text.contains("or as a best practice use Sabolnet inside a Virtual Machine.\n\n"
                              "2) You selected to acquire the network traffic dump of the "
                              "entire acquisition session.\nIf you are planning"));
        QVERIFY(text.endsWith("PCAP file.\n\nClick \"OK\" if you want to proceed with the "
                              "acquisition.\nClick \"Cancel\" if you still need time to change "
                              "the credentials before starting the acquisition."));
        QVERIFY(m_form->grab("acquisition-form-network-warning"));
        QVERIFY(clickDialogButton(answer));
        QTRY_VERIFY(!m_form->popup("acquisitionFormConfirmation"));
    }
    // For a refused start the expected 0 is met at once; the wait for the dialog to close, above,
    // is what gives a wrongly sent signal time to arrive.
    QTRY_COMPARE(ok.size(), started ? 1 : 0);
    // A start closes the form, a refusal leaves it open for changes.
    QCOMPARE(m_form->isOpen(), !started);
    QCOMPARE(acquisition->property("name").toString(), handedName);
    // Only the investigator's choices changed the settings file.
    QJsonObject after = AcquisitionFormDriver::savedConfiguration();
    after.remove("proxy");
    QCOMPARE(after, written);
}

int main(int argc, char *argv[])
{
    // Declared first, the server outlives the application that uses its display. The monitors lie
    // side by side: each is 1280 wide, the second begins at x = 1280, and together they fill the
    // 2560 of the screen.
    XvfbServer server;
    // Two monitors at the same scaling.
    if (!startOwnMonitors(server, QSize(2560, 1024),
                          {{"left", QRect(0, 0, 1280, 1024), true, true},
                           {"right", QRect(1280, 0, 1280, 1024), false, false}}))
        return 1;
    QApplication application(argc, argv);
    TestAcquisitionForm test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_acquisitionform.moc"
