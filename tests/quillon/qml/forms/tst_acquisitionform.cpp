/*
 * Drives the web acquisition form with simulated pointer and key input and compares what the form
 * shows, the properties of its acquisition object and the saved settings. main() sets up the
 * display before the application, initTestCase() starts one harness that the cases share, and each
 * case opens the form through a driver of its own, which cleanup() drops. Settings and stored
 * proxies outlive a case, so several cases first read the values they compare with later. The last
 * case replaces the harness by one without a capture program.
 */
#include "acquisitionformdriver.h"

#include "casemanagerharness.h"
#include "localhttpserver.h"
#include "logcapture.h"
#include "quickitemsearch.h"
#include "testfiles.h"
#include "xvfbtestmain.h"

#include "controller/quilloncontroller.h"
#include "platform/settings/configuration.h"

#include "foundation/proxy.h"

#include <QAccessible>
#include <QApplication>
#include <QColor>
#include <QJsonArray>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>

#include <memory>

namespace {

// Two distinct agents, so that a choice of the second can be told from the seeded first one, both
// in the box and in the settings file.
const QString FirstAgent = QStringLiteral("Mozilla/5.0 (X11; Linux x86_64) First/1.0");
const QString SecondAgent = QStringLiteral("Mozilla/5.0 (Windows NT 10.0) Second/2.0");
// route() searches the log and the settings text for this word, so it has to be distinctive enough
// that a hit cannot come from ordinary text.
const QString StoredPassword = QStringLiteral("s3cret-Proxy-Word");

// Agents of the test's own, and a configured proxy whose stored exit differs
// from every stored proxy's, so that the provisional address shows its source.
QJsonObject seedConfiguration()
{
    // Both agent keys name the first entry here, so the empty "defaultagent" that
    // openingShowsDefaults() reads back was written after the seed. The proxy starts disabled; of
    // the rows in route(), the plain choice of a stored proxy is the one that expects it enabled.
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
    // Qt Test runs the cases in the order of declaration. initTestCase() runs once before them,
    // and cleanup() after each case and after each row of a case with data.
    void initTestCase();
    void cleanup();

    void openingShowsDefaults();
    void chosenAgentIsSaved();
    void contentLanguage_data();
    void contentLanguage();
    void start_data();
    void start();
    void securePasswordEnablesStart();
    void passwordVisibility_data();
    void passwordVisibility();
    void batchIgnoresSecureDownload();
    void route_data();
    void route();
    void proxyListTexts();
    void routeStatus_data();
    void routeStatus();
    void options_data();
    void options();
    void whoisEndsUntickedAfterI2p();
    void torUnticksAutomaticTests();
    void cookieConsentAction();
    void dohWritesOnlyOnOk();
    void dohRefusesBadServers();
    void escapeAndOutsideClicksKeepForm();
    // Has to stay last: it swaps the shared harness for one without the capture program and
    // without the two stored proxies, on which cases above depend.
    void withoutCaptureProgram();

private:
    // Asked anew at each use, because withoutCaptureProgram() destroys the first harness and a
    // pointer kept from it would dangle.
    QQuickWindow *window() const { return m_harness->mainWindow(); }
    QuillonController *controller() const { return m_harness->controller(); }
    bool untick(const QString &option);
    bool toggle(const QString &option);
    bool openForm(bool batch = false);
    bool clickDialogButton(const QString &button);

    // Declared before the driver, so it is destroyed after it: members go in reverse order, and
    // the driver works on this harness's window.
    std::unique_ptr<CaseManagerHarness> m_harness;
    // Null between cases. The helpers dereference it unchecked, so a case has to open the form
    // before it calls untick(), toggle() or clickDialogButton().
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
    QTRY_VERIFY(window()->isExposed());
    // A failure in initTestCase() makes Qt Test skip the cases, so a display without both monitors
    // is reported here and not as a series of unrelated failures.
    QCOMPARE(QGuiApplication::screens().size(), 2);
    // The order of the two calls matters: entry 0 of the form's list is "No proxy", and route()
    // picks entry 1 and expects this proxy. It has a country and an exit address while the second
    // one has neither, which gives proxyListTexts() both kinds of label.
    controller()->addProxy("Shop proxy", "203.0.113.20", "8080", "shopper", StoredPassword,
                           "SOCKS", "Italy", "203.0.113.7");
    controller()->addProxy("Bare proxy", "203.0.113.30", "1080", "", "", "HTTP", "", "");
    // The proxies may arrive after the calls return. Waiting here keeps the first case from
    // opening the form on a short list.
    QTRY_COMPARE(controller()->proxies().size(), 2);
}

void TestAcquisitionForm::cleanup()
{
    // A failed QVERIFY returns from the test function at once, so the tidying up that every case
    // needs is done here and not at the end of the case.
    m_form.reset();
    // A dialog a failed case left open.
    closeOpenPopups(window()->contentItem());
}

// Succeeds only if the option was ticked before the click and is not afterwards, so a switch that
// was already off fails the case instead of passing unnoticed. Unlike toggle(), it does not scroll
// the option into view.
bool TestAcquisitionForm::untick(const QString &option)
{
    QQuickItem *row = m_form->item(option);
    if (!row || !row->property("checked").toBool())
        return false;
    // State and click belong to two items: "networkTrafficCheck" holds the checked property, and
    // "networkTrafficCheckBox" takes the click.
    m_form->click(m_form->item(option + "Box"));
    return !row->property("checked").toBool();
}

// Replaces the driver and passes on whether the form opened. The result has to be checked, since
// the items a case asks for next belong to the open form.
bool TestAcquisitionForm::openForm(bool batch)
{
    m_form = std::make_unique<AcquisitionFormDriver>(window());
    return m_form->open(batch);
}

// A click on the option's switch, brought into view first.
bool TestAcquisitionForm::toggle(const QString &option)
{
    QQuickItem *row = m_form->item(option);
    // The chain stops at the first failure, so no click is tried on an option that is missing or
    // cannot be scrolled to. True means that the click was made, not which state the switch has
    // reached; callers read that themselves where it matters.
    return row && m_form->reveal(row) && m_form->click(m_form->item(option + "Box"));
}

bool TestAcquisitionForm::clickDialogButton(const QString &button)
{
    QObject *dialog = m_form->popup("acquisitionFormConfirmation");
    // False when no confirmation is open: the && stops there, and popupItem() is not called with a
    // null dialog.
    return dialog && m_form->click(m_form->popupItem(dialog, button));
}

// Whatever was running elsewhere, the status starts empty; the saved agent
// is emptied while the box shows the first one; the traffic switch follows
// the capture program.
void TestAcquisitionForm::openingShowsDefaults()
{
    // Status 0 stands for a failed check, as in routeStatus_data(). Set before the form opens, it
    // makes the -1 expected below proof that opening resets the status.
    controller()->setConnectionStatus(0);
    m_form = std::make_unique<AcquisitionFormDriver>(window());
    QVERIFY(m_form->open());
    QCOMPARE(controller()->connectionStatus(), -1);
    QCOMPARE(m_form->item("acquisitionFormStatus")->property("text").toString(), QString());
    QCOMPARE(m_form->item("acquisitionUserAgent")->property("currentText").toString(), FirstAgent);
    const QJsonObject browser = AcquisitionFormDriver::savedConfiguration()
                                    .value("browser.general").toObject();
    // Needed beside the next comparison, because value() on a missing key also converts to an
    // empty string. Together the two tell an emptied key from a removed one.
    QVERIFY(browser.contains("defaultagent"));
    QCOMPARE(browser.value("defaultagent").toString(), QString());
    QObject *acquisition = m_form->acquisition();
    // The traffic defaults checked next hold only while the capture program is found.
    // withoutCaptureProgram() covers the other outcome.
    QVERIFY(controller()->wiresharkExist());
    QCOMPARE(acquisition->property("doNetworkTraffic").toBool(), true);
    QCOMPARE(m_form->item("networkTrafficCheck")->property("checked").toBool(), true);
    QCOMPARE(acquisition->property("doVideoRecording").toBool(), true);
    QVERIFY(acquisition->property("uid").toString().startsWith("A-"));
    // Only the prefix of the identifier is known beforehand, so the label is compared with the
    // property and not with a literal.
    QCOMPARE(m_form->item("acquisitionFormUid")->property("text"), acquisition->property("uid"));
    QCOMPARE(m_form->item("acquisitionFormInvestigator")->property("text").toString(),
             QString("Ada Byron"));
    QCOMPARE(m_form->item("acquisitionContentLanguageInput")->property("text").toString(),
             QString("en-US"));
    // 900 wide in a 1250-pixel window, centred; the body is taller than the
    // window leaves, so its scroll bar shows.
    QObject *form = m_form->form();
    QCOMPARE(form->property("width").toReal(), 900.0);
    // Rounding puts the form on a whole pixel. For 1250 pixels (1250 - 900) / 2.0 gives 175; a
    // window of 1251 would give 175.5, which rounds to 176.
    QCOMPARE(form->property("x").toReal(), qreal(qRound((window()->width() - 900) / 2.0)));
    QCOMPARE(form->property("height").toReal(), window()->height() - 48.0);
    QCOMPARE(m_form->item("acquisitionFormFooter")->height(), 36.0);
    QQuickItem *viewport = m_form->item("acquisitionFormViewport");
    QVERIFY(viewport->property("contentHeight").toReal() > viewport->height());
    QVERIFY(m_form->item("acquisitionFormScrollBar")->isVisible());
    QVERIFY(m_form->grab("acquisition-form-opened"));
    QVERIFY(m_form->click(m_form->item("acquisitionFormDescription")));
    // The tags have to reach the property as typed, neither stripped nor escaped.
    m_form->type("Shop page, <b>checkout</b>");
    QCOMPARE(acquisition->property("comment").toString(), QString("Shop page, <b>checkout</b>"));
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
    // The popup may need a few turns of the event loop, so the rows are counted until both seeded
    // agents are there; the at(1) calls below depend on it.
    QTRY_COMPARE(m_form->listRows().size(), 2);
    QCOMPARE(AcquisitionFormDriver::rowText(m_form->listRows().at(1)), SecondAgent);
    // The full text rests in a tool tip over the row.
    QVERIFY(m_form->hover(m_form->listRows().at(1)));
    QObject *tip = m_form->listRows().at(1)->findChild<QObject *>("formListOptionToolTip");
    QVERIFY(tip);
    QTRY_VERIFY(tip->property("opened").toBool());
    QCOMPARE(tip->property("text").toString(), SecondAgent);
    QVERIFY(m_form->grab("acquisition-form-agents"));
    QVERIFY(m_form->click(m_form->listRows().at(1)));
    // The whole expression is evaluated again at each try, so this waits until the choice has
    // reached the saved settings. The comparison after it checks that the settings object agrees
    // with them.
    QTRY_COMPARE(AcquisitionFormDriver::savedConfiguration()
                     .value("browser.general").toObject().value("defaultagent").toString(),
                 SecondAgent);
    QCOMPARE(m_harness->configuration()->defaultAgent(), SecondAgent);
}

void TestAcquisitionForm::contentLanguage_data()
{
    // The "how" column selects the way of entry. The "stored" column is both the input and the
    // expected result: the code to look up for "pick", the text to type otherwise.
    QTest::addColumn<QString>("how");
    QTest::addColumn<QString>("stored");
    QTest::newRow("picked en-GB") << "pick" << "en-GB";
    QTest::newRow("typed de-CH") << "type" << "de-CH";
    // Nothing is typed after the field has been emptied, so the acquisition has to take over the
    // empty text and not keep the old tag.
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
        // Stays -1 when no entry has the code, and the check after the loop then stops the case
        // before the keys walk to a wrong row. The loop condition ends the search at the first
        // match.
        int index = -1;
        for (int i = 0; i < languages.size() && index < 0; ++i)
            if (languages.at(i).toMap().value("code").toString() == stored)
                index = i;
        QVERIFY(index >= 0);
        // The arrow opens the list; the keys walk it to the entry.
        QVERIFY(m_form->clickAt(box, box->width() - 12, box->height() / 2));
        // A Qt Quick Controls popup is a plain object and not an item, so it is reached through
        // the box's own property and not through item().
        auto *list = box->property("popup").value<QObject *>();
        QTRY_VERIFY(list->property("opened").toBool());
        QVERIFY(m_form->keyToRow(box, index));
        QVERIFY(m_form->grab("acquisition-form-languages"));
        QTest::keyClick(window(), Qt::Key_Return);
    } else {
        QVERIFY(m_form->click(input));
        // The field opens with "en-US". Without selecting and deleting it first, the typed tag
        // would be added to the old one.
        QTest::keyClick(window(), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(window(), Qt::Key_Backspace);
        m_form->type(stored);
    }
    QTRY_COMPARE(acquisition->property("contentLanguage").toString(), stored);
    QCOMPARE(input->property("text").toString(), stored);
}

void TestAcquisitionForm::start_data()
{
    QTest::addColumn<bool>("batch");
    QTest::addColumn<bool>("traffic");
    QTest::addColumn<QString>("name");
    // The answer to the network warning: "", none shown.
    QTest::addColumn<QString>("answer");
    QTest::addColumn<bool>("started");
    // The name the acquisition holds after the click. A batch start puts "[bulk] " in front even
    // of an empty name, while a refused start leaves the name as typed.
    QTest::addColumn<QString>("handedName");
    QTest::newRow("traffic off") << false << false << "Shop" << "" << true << "Shop";
    QTest::newRow("traffic on, confirmed") << false << true << "Shop" << "confirmation2Ok"
                                           << true << "Shop";
    QTest::newRow("traffic on, refused") << false << true << "Shop" << "confirmation2Cancel"
                                         << false << "Shop";
    QTest::newRow("batch") << true << false << "Shop" << "" << true << "[bulk] Shop";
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
    // The switch is on when the form opens. Left on, it would bring up the network warning, and a
    // row without an answer would wait for its start in vain.
    if (!traffic)
        QVERIFY(untick("networkTrafficCheck"));
    if (!name.isEmpty()) {
        QVERIFY(m_form->click(m_form->item("acquisitionFormName")));
        m_form->type(name);
    }
    QCOMPARE(acquisition->property("name").toString(), name);
    // Set to the opposite of what the click has to write. No row ticks "Use All", so reading false
    // right after the click, with a warning still unanswered, shows that the route was written
    // before the answer.
    controller()->setUseAllProxies(true);
    // Taken after the form has opened, because opening changes the saved settings too. The proxy
    // object is left out, as the click may rewrite it; everything else has to be equal at the end.
    QJsonObject written = AcquisitionFormDriver::savedConfiguration();
    written.remove("proxy");
    // The form is known here only as a QObject and its signal comes from QML, so there is no C++
    // member to point to and the signal is named by its text.
    QSignalSpy ok(m_form->form(), SIGNAL(onOk()));
    QVERIFY(m_form->click(m_form->item("acquisitionFormStart")));
    QCOMPARE(controller()->useAllProxies(), false);
    QVERIFY(AcquisitionFormDriver::savedConfiguration().contains("proxy"));
    if (!answer.isEmpty()) {
        QObject *dialog = nullptr;
        // The assignment is the condition: each try looks the popup up again, and after the wait
        // the pointer is not null. The inner parentheses tell the compiler that no comparison was
        // meant.
        QTRY_VERIFY((dialog = m_form->popup("acquisitionFormConfirmation")));
        QCOMPARE(dialog->property("confirmationTitle").toString(), QString("ATTENTION"));
        QCOMPARE(dialog->property("width").toInt(), 700);
        QCOMPARE(dialog->property("height").toInt(), 340);
        const QString text = dialog->property("confirmationText").toString();
        QVERIFY(text.startsWith("1) All the traffic made by your host will be recorded."));
        QVERIFY(text.contains("or as a best practice use Sabolnet inside a Virtual Machine.\n\n"
                              "2) You selected to acquire the network traffic dump of the "
                              "entire acquisition session.\nIf you are planning"));
        QVERIFY(text.endsWith("PCAP file.\n\nClick \"OK\" if you want to proceed with the "
                              "acquisition.\nClick \"Cancel\" if you still need time to change "
                              "the credentials before starting the acquisition."));
        QVERIFY(m_form->grab("acquisition-form-network-warning"));
        // The answer column holds the object name of the button itself, so OK and Cancel rows
        // share this line.
        QVERIFY(clickDialogButton(answer));
        QTRY_VERIFY(!m_form->popup("acquisitionFormConfirmation"));
    }
    // A start may be signalled a little after the warning has gone, hence the wait. A refusal
    // expects no signal, and the next line then expects the form to be still open.
    QTRY_COMPARE(ok.size(), started ? 1 : 0);
    QCOMPARE(m_form->isOpen(), !started);
    QCOMPARE(acquisition->property("name").toString(), handedName);
    // Only the investigator's choices changed the settings file.
    QJsonObject after = AcquisitionFormDriver::savedConfiguration();
    after.remove("proxy");
    // QJsonObject compares by content, so a key that was added, removed or changed in any other
    // section fails the row.
    QCOMPARE(after, written);
}

void TestAcquisitionForm::securePasswordEnablesStart()
{
    QVERIFY(openForm());
    QObject *acquisition = m_form->acquisition();
    QQuickItem *start = m_form->item("acquisitionFormStart");
    QVERIFY(start->isEnabled());
    QQuickItem *field = m_form->item("acquisitionSecureDownloadPassword");
    QVERIFY(!field->isEnabled());
    QVERIFY(toggle("acquisitionSecureDownloadCheck"));
    QCOMPARE(acquisition->property("secureDownload").toBool(), true);
    QVERIFY(field->isEnabled());
    // Secure download without a password blocks the start. Before the switch was ticked the
    // password was just as empty and the button was enabled, so the block comes from the two
    // together.
    QVERIFY(!start->isEnabled());
    QVERIFY(m_form->hover(start));
    // The search covers everything below the button's parent, so the tip is found even if it
    // belongs to a neighbour of the button, which is disabled at this point.
    QObject *tip = start->parentItem()->findChild<QObject *>(
        "acquisitionStartSecurePasswordToolTip");
    QVERIFY(tip);
    QTRY_VERIFY(tip->property("opened").toBool());
    QCOMPARE(tip->property("text").toString(),
             QString("Enter a password for Secure Download before starting the acquisition."));
    QVERIFY(m_form->grab("acquisition-form-secure-password-missing"));
    QVERIFY(m_form->click(field));
    // One character is enough to release the start: the form asks for some password and sets no
    // longer minimum.
    m_form->type("k");
    QCOMPARE(acquisition->property("secureDownloadPassword").toString(), QString("k"));
    QTRY_VERIFY(start->isEnabled());
    // Unticking keeps the password where it was.
    QVERIFY(toggle("acquisitionSecureDownloadCheck"));
    QCOMPARE(acquisition->property("secureDownload").toBool(), false);
    QCOMPARE(acquisition->property("secureDownloadPassword").toString(), QString("k"));
    QCOMPARE(field->property("text").toString(), QString("k"));
}

void TestAcquisitionForm::passwordVisibility_data()
{
    QTest::addColumn<QString>("how");
    // Each value names a way of pressing the eye button, which show() in the test turns into
    // input. All rows expect the same result.
    QTest::newRow("pointer") << "click";
    QTest::newRow("Tab, Space") << "space";
    QTest::newRow("Tab, Return") << "return";
    QTest::newRow("accessible press") << "accessible";
}

// The eye button shows the password; unticking the switch and closing the
// form mask it again.
void TestAcquisitionForm::passwordVisibility()
{
    QFETCH(QString, how);
    // Created before the form opens, so that it covers the typing and each change of visibility.
    // The last check of the case searches it for the typed password.
    LogCapture log;
    QVERIFY(openForm());
    QQuickItem *field = m_form->item("acquisitionSecureDownloadPassword");
    QQuickItem *eye = m_form->item("acquisitionSecureDownloadPasswordVisibility");
    QVERIFY(toggle("acquisitionSecureDownloadCheck"));
    QVERIFY(m_form->click(field));
    m_form->type("Secret-1");
    // Qt Quick numbers its echo modes from Normal, 0, to Password, 2. The field is therefore
    // masked here, and the 0 expected after show() is plain text.
    QCOMPARE(field->property("echoMode").toInt(), 2);
    // Tells only whether the press could be made; its effect is checked afterwards. Values other
    // than "click" and "accessible" take the keyboard branch, where "space" presses Space and
    // anything else Return.
    const auto show = [&] {
        if (how == "click")
            return m_form->click(eye);
        if (how == "accessible") {
            // As a screen reader presses it.
            QAccessible::setActive(true);
            // The interface is asked for after accessibility has been switched on, since no screen
            // reader runs here that would have done so.
            QAccessibleInterface *button = QAccessible::queryAccessibleInterface(eye);
            // Role, name and action are all needed by a screen reader: one that cannot recognise,
            // announce or press the button could not show the password. The name describes what a
            // press does next, so it is "Show password" while the field is masked.
            if (!button || button->role() != QAccessible::Button
                || button->text(QAccessible::Name) != "Show password" || !button->actionInterface())
                return false;
            button->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
            return true;
        }
        // The field has the focus from the click and the typing above. One Tab has to lead
        // straight to the eye; another item between them in the focus order would fail the check
        // that follows.
        QTest::keyClick(window(), Qt::Key_Tab);
        if (!eye->hasActiveFocus())
            return false;
        QTest::keyClick(window(), how == "space" ? Qt::Key_Space : Qt::Key_Return);
        return true;
    };
    QVERIFY(show());
    QTRY_COMPARE(field->property("passwordVisible").toBool(), true);
    QCOMPARE(field->property("echoMode").toInt(), 0);
    QCOMPARE(eye->property("toolTipText").toString(), QString("Hide password"));
    QVERIFY(eye->property("iconSource").toString().endsWith("svg/eye-off.svg"));
    if (how == "click")
        QVERIFY(m_form->grab("acquisition-form-password-shown"));
    QVERIFY(toggle("acquisitionSecureDownloadCheck"));
    QCOMPARE(field->property("passwordVisible").toBool(), false);
    QCOMPARE(eye->property("toolTipText").toString(), QString("Show password"));
    // Shown once more, then the form closes.
    QVERIFY(toggle("acquisitionSecureDownloadCheck"));
    // Unticking has just masked the field, so it has to be shown again. Otherwise the check after
    // closing would pass without the form having masked anything.
    QVERIFY(m_form->click(eye));
    QTRY_COMPARE(field->property("passwordVisible").toBool(), true);
    QVERIFY(m_form->click(m_form->item("acquisitionFormCancel")));
    QTRY_VERIFY(!m_form->isOpen());
    QCOMPARE(field->property("passwordVisible").toBool(), false);
    QVERIFY(log.messagesContaining("Secret-1").isEmpty());
}

void TestAcquisitionForm::batchIgnoresSecureDownload()
{
    QVERIFY(openForm(true));
    QVERIFY(!m_form->item("acquisitionSecureDownloadCheck")->isVisible());
    QVERIFY(!m_form->item("acquisitionSecureDownloadPassword")->isVisible());
    QVERIFY(!m_form->item("autoTestBox")->isEnabled());
    // Set on the object directly, as the switch is hidden in a batch. In the ordinary form this
    // state, without a password, disables the start, as securePasswordEnablesStart() shows; in a
    // batch it must not.
    m_form->acquisition()->setProperty("secureDownload", true);
    QVERIFY(m_form->item("acquisitionFormStart")->isEnabled());
    QVERIFY(m_form->grab("acquisition-form-batch"));
}

void TestAcquisitionForm::route_data()
{
    QTest::addColumn<bool>("batch");
    // The list entry chosen: 0 "No proxy", 1 the first stored proxy, 3 I2P.
    QTest::addColumn<int>("entry");
    // The object name of the switch clicked after the list entry is chosen, or "" to click none.
    QTest::addColumn<QString>("ticked");
    // The text typed into the emptied outproxy field, where "-" means that nothing is typed. The
    // blanks around the address in the I2P row have to be gone in storedOutproxy.
    QTest::addColumn<QString>("outproxy");
    // Choosing a stored proxy is not enough to enable the configured one: the "use all" and "Tor"
    // rows pick entry 1 as well and still expect false, so the ticked switch wins over the list.
    QTest::addColumn<bool>("proxyEnabled");
    QTest::addColumn<bool>("tor");
    QTest::addColumn<bool>("i2p");
    QTest::addColumn<QString>("storedOutproxy");
    QTest::addColumn<bool>("useAll");
    // Whose address the provisional one is: "own", "configured" or none.
    QTest::addColumn<QString>("address");
    QTest::newRow("no proxy") << false << 0 << "" << "" << false << false << false << ""
                              << false << "own";
    QTest::newRow("stored proxy") << false << 1 << "" << "" << true << false << false << ""
                                  << false << "configured";
    QTest::newRow("use all") << true << 1 << "useAllProxies" << "" << false << false << false
                             << "" << true << "own";
    QTest::newRow("Tor") << false << 1 << "tor" << "" << false << true << false << "" << false
                         << "own";
    // The route through I2P has no provisional address. The last column is empty, so route()
    // expects an empty text and not " : " with nothing on either side.
    QTest::newRow("I2P") << false << 3 << "" << "  http://exit.example.i2p  " << false << false
                         << true << "http://exit.example.i2p" << false << "";
    QTest::newRow("I2P, empty outproxy") << false << 3 << "" << "-" << false << false << true
                                         << "" << false << "";
}

// What each route hands over at the start, and the configured proxy as the
// settings file keeps it: the stored proxy's password only scrambled, and in
// no log line.
void TestAcquisitionForm::route()
{
    QFETCH(bool, batch);
    QFETCH(int, entry);
    QFETCH(QString, ticked);
    QFETCH(QString, outproxy);
    QFETCH(bool, proxyEnabled);
    QFETCH(bool, tor);
    QFETCH(bool, i2p);
    QFETCH(QString, storedOutproxy);
    QFETCH(bool, useAll);
    QFETCH(QString, address);
    // Begins before the form opens, so that the search at the end covers the choice of the proxy
    // as well as the start.
    LogCapture log;
    QVERIFY(openForm(batch));
    QObject *acquisition = m_form->acquisition();
    // Left on, the switch would put the network warning between the click on start and the onOk()
    // signal this case waits for.
    QVERIFY(untick("networkTrafficCheck"));
    // Entry 0 is what the form opens with, so it is not picked. The comparison after this runs for
    // all rows and so checks that default too.
    if (entry > 0)
        QVERIFY(m_form->pick("acquisitionProxyCombo", entry));
    QTRY_COMPARE(m_form->item("acquisitionProxyCombo")->property("currentIndex").toInt(), entry);
    // Has to follow the choice from the list, because ticking Tor disables the list, as
    // torUnticksAutomaticTests() checks.
    if (!ticked.isEmpty())
        QVERIFY(m_form->click(m_form->item(ticked)));
    QQuickItem *outproxyField = m_form->item("acquisitionI2pOutproxy");
    QCOMPARE(outproxyField->isVisible(), i2p);
    if (i2p) {
        // The field opens with the controller's default, so it has to be emptied before typing.
        // The row with "-" stops there and expects the empty text to be kept, not replaced by the
        // default.
        QCOMPARE(outproxyField->property("text").toString(), controller()->defaultI2pOutproxy());
        QVERIFY(m_form->click(outproxyField));
        QTest::keyClick(window(), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(window(), Qt::Key_Backspace);
        if (outproxy != "-")
            m_form->type(outproxy);
        QVERIFY(m_form->grab("acquisition-form-route-i2p"));
    }
    // The start copies the chosen proxy into this same object. Both address texts are therefore
    // put together before the click, as copies that the start cannot change.
    Proxy *configured = m_harness->configuration()->proxy();
    const QString configuredAddress = configured->country() + " : " + configured->publicIP();
    const QString ownAddress =
        controller()->noproxy()->country() + " : " + controller()->noproxy()->publicIP();
    QSignalSpy ok(m_form->form(), SIGNAL(onOk()));
    QVERIFY(m_form->click(m_form->item("acquisitionFormStart")));
    QTRY_COMPARE(ok.size(), 1);
    QCOMPARE(configured->enabled(), proxyEnabled);
    QCOMPARE(acquisition->property("isTorEnabled").toBool(), tor);
    QCOMPARE(acquisition->property("i2pEnabled").toBool(), i2p);
    QCOMPARE(acquisition->property("i2pOutproxy").toString(), storedOutproxy);
    QCOMPARE(controller()->useAllProxies(), useAll);
    const QString expected = address == "own" ? ownAddress
                             : address == "configured" ? configuredAddress : QString();
    QCOMPARE(acquisition->property("ip").toString(), expected);
    const QJsonObject saved = AcquisitionFormDriver::savedConfiguration().value("proxy").toObject();
    QCOMPARE(saved.value("enabled").toBool(), proxyEnabled);
    if (address == "configured") {
        // The provisional address is the seeded one and not that of the chosen proxy, whose
        // country is Italy. Host, port, user and type are taken over from the chosen proxy, while
        // the exit address in the file stays the seeded one.
        QCOMPARE(configuredAddress, QString("Norway : 198.51.100.9"));
        QCOMPARE(configured->ip(), QString("203.0.113.20"));
        QCOMPARE(configured->port(), QString("8080"));
        QCOMPARE(configured->userName(), QString("shopper"));
        QCOMPARE(configured->type(), QString("SOCKS"));
        QCOMPARE(configured->password()->plainPassword(), StoredPassword);
        QCOMPARE(saved.value("ip").toString(), QString("203.0.113.20"));
        QCOMPARE(saved.value("port").toString(), QString("8080"));
        QCOMPARE(saved.value("username").toString(), QString("shopper"));
        QCOMPARE(saved.value("type").toString(), QString("SOCKS"));
        // The file only has to hold some password here. The object in memory gives back the plain
        // word, and the search below makes sure that the file does not.
        QVERIFY(!saved.value("password").toString().isEmpty());
        QCOMPARE(saved.value("publicip").toString(), QString("198.51.100.9"));
    }
    // Searches the raw text and not one field, so a plain copy under another key would be found
    // too. Both searches run for each route, including those that do not use the stored proxy.
    QVERIFY(!AcquisitionFormDriver::savedConfigurationText().contains(StoredPassword.toUtf8()));
    QVERIFY(log.messagesContaining(StoredPassword).isEmpty());
}

void TestAcquisitionForm::proxyListTexts()
{
    QVERIFY(openForm());
    QVERIFY(m_form->click(m_form->item("acquisitionProxyCombo")));
    // The two stored proxies stand between the two fixed routes. This gives the numbers that
    // route_data() and pick() use: 0 for no proxy, 1 and 2 for the stored ones, 3 for I2P.
    QTRY_COMPARE(m_form->listRows().size(), 4);
    QStringList texts;
    for (QQuickItem *row : m_form->listRows())
        texts << AcquisitionFormDriver::rowText(row);
    // A proxy with a country and an exit address shows both in brackets. One with neither shows
    // its bare name, without empty brackets or a lone colon.
    QCOMPARE(texts, (QStringList{"No proxy", "Shop proxy (Italy : 203.0.113.7)", "Bare proxy",
                                 "I2P + Internet"}));
    QVERIFY(m_form->grab("acquisition-form-proxies"));
    // Escape has to close the list alone; the check after the wait makes sure that the form under
    // it is still open.
    QTest::keyClick(window(), Qt::Key_Escape);
    QTRY_VERIFY(m_form->listRows().isEmpty());
    QVERIFY(m_form->isOpen());
}

void TestAcquisitionForm::routeStatus_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("colour");
    QTest::newRow("check running") << -2 << "Checking Proxy..." << "#eaf2ff";
    QTest::newRow("check failed") << 0 << "Proxy Connection Failed" << "#ff7a7a";
    // A passed check and no check look the same to the user: no text, and the same colour
    // underneath.
    QTest::newRow("check passed") << 1 << "" << "#70d68c";
    QTest::newRow("no check") << -1 << "" << "#70d68c";
}

// What a check still running elsewhere reports while the form is open.
void TestAcquisitionForm::routeStatus()
{
    QFETCH(int, status);
    QFETCH(QString, text);
    QFETCH(QString, colour);
    QVERIFY(openForm());
    // Set after the form has opened, because opening resets the status to -1. The last line puts
    // -1 back, since the controller is shared with the cases that follow.
    controller()->setConnectionStatus(status);
    QQuickItem *shown = m_form->item("acquisitionFormStatus");
    QCOMPARE(shown->property("text").toString(), text);
    QCOMPARE(shown->property("color").value<QColor>().name(), colour);
    // Compares two truth values, so it works both ways: a text has to give the label some width,
    // and an empty one has to shrink it to 0. The wait allows for the width following the text
    // later.
    QTRY_COMPARE(shown->width() > 0, !text.isEmpty());
    if (status == 0)
        QVERIFY(m_form->grab("acquisition-form-proxy-failed"));
    controller()->setConnectionStatus(-1);
}

void TestAcquisitionForm::options_data()
{
    // The object name of the option's row, from which the test derives two more: "vcheck" leads to
    // "vcheckBox" for the pointer and "vcheckToolTip" for the tip.
    QTest::addColumn<QString>("option");
    // Bytes and not a QString, because QObject::property() takes a plain character pointer, which
    // constData() then supplies.
    QTest::addColumn<QByteArray>("property");
    QTest::addColumn<bool>("initial");
    // Only the beginning of the tip, compared with startsWith(), so the rest of a longer text is
    // not pinned down.
    QTest::addColumn<QString>("tip");
    QTest::newRow("video") << "vcheck" << QByteArray("doVideoRecording") << true
                           << "Records the full on-screen session as video";
    // On at the start only because the shared harness finds the capture program;
    // withoutCaptureProgram() expects the same property to be false.
    QTest::newRow("traffic") << "networkTrafficCheck" << QByteArray("doNetworkTraffic") << true
                             << "Captures all network communications generated";
    QTest::newRow("HAR") << "applicationNetworkHarCheck" << QByteArray("doApplicationNetworkHar")
                         << false << "Creates a HAR file from HTTP(S) traffic";
    QTest::newRow("NetLog") << "acquisitionNetLogCheck" << QByteArray("doChromiumNetLog")
                            << false << "Includes sensitive network data";
    QTest::newRow("timestamps") << "realtimeEvidenceTimestampCheck"
                                << QByteArray("doRealtimeEvidenceTimestamp") << true
                                << "Controls timestamping of individual evidence items";
    QTest::newRow("online reports") << "onlineReportsCheck" << QByteArray("doOnlineReports")
                                    << false << "When enabled each Evidence Report generated";
    QTest::newRow("secure download") << "acquisitionSecureDownloadCheck"
                                     << QByteArray("secureDownload") << false
                                     << "Applies only to manual downloads (Download evidence).";
    QTest::newRow("automatic tests") << "autoTest" << QByteArray("doAutomaticTests") << false
                                     << "Runs predefined time and geo related tests";
    QTest::newRow("WHOIS") << "whoisCheck" << QByteArray("doWhois") << false
                           << "Collects WHOIS registration information";
    QTest::newRow("system info") << "systemInfoCheck" << QByteArray("doSysInfo") << false
                                 << "Records system details such as OS";
    QTest::newRow("certificates") << "certificatesCheck" << QByteArray("doCertificates") << false
                                  << "Captures SSL/TLS certificates used by visited websites";
    QTest::newRow("resources") << "deepCollectionCheck" << QByteArray("doRR") << true
                               << "Performs an extended capture";
    QTest::newRow("cookies") << "deepCookiesCollectionCheck"
                             << QByteArray("doDeepCookiesCollection") << false
                             << "Captures a complete browser cookie timeline";
}

// Each switch shows its property when the form opens, explains itself under
// the pointer and writes its new state at a click.
void TestAcquisitionForm::options()
{
    QFETCH(QString, option);
    QFETCH(QByteArray, property);
    QFETCH(bool, initial);
    QFETCH(QString, tip);
    QVERIFY(openForm());
    QObject *acquisition = m_form->acquisition();
    QQuickItem *row = m_form->item(option);
    // The form's body is taller than its viewport. An option further down has to be scrolled into
    // view before the pointer can rest on it.
    QVERIFY(m_form->reveal(row));
    QCOMPARE(row->property("checked").toBool(), initial);
    QCOMPARE(acquisition->property(property.constData()).toBool(), initial);
    QVERIFY(m_form->hover(m_form->item(option + "Box")));
    // The tip is looked up below the option's row, while the pointer rests on the box inside it.
    QObject *toolTip = row->findChild<QObject *>(option + "ToolTip");
    QVERIFY(toolTip);
    QTRY_VERIFY(toolTip->property("opened").toBool());
    QVERIFY(toolTip->property("text").toString().startsWith(tip));
    if (option == "onlineReportsCheck")
        QVERIFY(m_form->grab("acquisition-form-option-tooltip"));
    QVERIFY(toggle(option));
    QCOMPARE(row->property("checked").toBool(), !initial);
    QCOMPARE(acquisition->property(property.constData()).toBool(), !initial);
    // The second click has to lead back to the first state, so a switch that writes its property
    // in one direction only fails here.
    QVERIFY(toggle(option));
    QCOMPARE(acquisition->property(property.constData()).toBool(), initial);
}

// Collection must be asked for again after the I2P route.
void TestAcquisitionForm::whoisEndsUntickedAfterI2p()
{
    QVERIFY(openForm());
    QObject *acquisition = m_form->acquisition();
    QQuickItem *whois = m_form->item("whoisCheck");
    QVERIFY(toggle("whoisCheck"));
    QCOMPARE(acquisition->property("doWhois").toBool(), true);
    // Entry 3 is "I2P + Internet" only while exactly two proxies are stored, as initTestCase()
    // arranges. One proxy more would move it to 4.
    QVERIFY(m_form->pick("acquisitionProxyCombo", 3));
    QTRY_VERIFY(!m_form->item("whoisCheckBox")->isEnabled());
    QCOMPARE(whois->property("checked").toBool(), false);
    QCOMPARE(acquisition->property("doWhois").toBool(), false);
    QVERIFY(!m_form->item("autoTestBox")->isEnabled());
    QVERIFY(m_form->pick("acquisitionProxyCombo", 0));
    // Leaving the I2P route enables the switch again but does not bring the tick back. Both the
    // switch and the property have to stay off, or collection would resume without being asked
    // for.
    QTRY_VERIFY(m_form->item("whoisCheckBox")->isEnabled());
    QCOMPARE(whois->property("checked").toBool(), false);
    QCOMPARE(acquisition->property("doWhois").toBool(), false);
    QVERIFY(!m_form->item("acquisitionI2pOutproxy")->isVisible());
}

void TestAcquisitionForm::torUnticksAutomaticTests()
{
    QVERIFY(openForm());
    QObject *acquisition = m_form->acquisition();
    QQuickItem *tests = m_form->item("autoTest");
    QVERIFY(toggle("autoTest"));
    QCOMPARE(acquisition->property("doAutomaticTests").toBool(), true);
    QVERIFY(m_form->click(m_form->item("tor")));
    QCOMPARE(acquisition->property("isTorEnabled").toBool(), true);
    QCOMPARE(tests->property("checked").toBool(), false);
    QVERIFY(!m_form->item("autoTestBox")->isEnabled());
    QCOMPARE(acquisition->property("doAutomaticTests").toBool(), false);
    // The two routes exclude each other: while Tor is ticked, no proxy can be chosen from the
    // list.
    QVERIFY(!m_form->item("acquisitionProxyCombo")->isEnabled());
    QVERIFY(m_form->grab("acquisition-form-tor"));
    // Taking Tor back enables the automatic tests without ticking them again, the same rule as for
    // WHOIS after the I2P route.
    QVERIFY(m_form->click(m_form->item("tor")));
    QCOMPARE(acquisition->property("isTorEnabled").toBool(), false);
    QVERIFY(m_form->item("autoTestBox")->isEnabled());
    QCOMPARE(tests->property("checked").toBool(), false);
}

void TestAcquisitionForm::cookieConsentAction()
{
    QVERIFY(openForm());
    QObject *acquisition = m_form->acquisition();
    QQuickItem *actions = m_form->item("acquisitionCookieConsentAction");
    // The result is kept and checked only after the grab, so that a picture exists even when the
    // scrolling has failed.
    const bool shown = m_form->reveal(actions);
    QVERIFY(m_form->grab("acquisition-form-scrolled"));
    QVERIFY(shown);
    QVERIFY(!actions->isEnabled());
    // The property is 0 while the switch is off. Ticking it sets 2, which is "Reject all", and 1
    // is "Accept all"; the numbers do not follow the order of the list.
    QCOMPARE(acquisition->property("cookieConsentAction").toInt(), 0);
    QVERIFY(toggle("acquisitionCookieConsentCheck"));
    QCOMPARE(acquisition->property("cookieConsentAction").toInt(), 2);
    QVERIFY(actions->isEnabled());
    QVERIFY(m_form->click(actions));
    auto *list = actions->property("popup").value<QObject *>();
    QTRY_VERIFY(list->property("opened").toBool());
    QVERIFY(m_form->grab("acquisition-form-cookie-actions"));
    // Two steps down lead from the entry selected at first, "Reject all", to "Accept all". An
    // entry put between them would change the number of key presses.
    QTest::keyClick(window(), Qt::Key_Down);
    QTest::keyClick(window(), Qt::Key_Down);
    QTest::keyClick(window(), Qt::Key_Return);
    QTRY_COMPARE(acquisition->property("cookieConsentAction").toInt(), 1);
    QCOMPARE(actions->property("currentText").toString(), QString("Accept all"));
    QVERIFY(toggle("acquisitionCookieConsentCheck"));
    QCOMPARE(acquisition->property("cookieConsentAction").toInt(), 0);
    QVERIFY(!actions->isEnabled());
    QCOMPARE(actions->property("currentText").toString(), QString("Reject all"));
    // Ticking once more gives 2 and not the 1 chosen before: switching off drops the choice as
    // well.
    QVERIFY(toggle("acquisitionCookieConsentCheck"));
    QCOMPARE(acquisition->property("cookieConsentAction").toInt(), 2);
}

// Escape and CANCEL leave everything as it was; OK writes the choice into the
// acquisition and the settings.
void TestAcquisitionForm::dohWritesOnlyOnOk()
{
    QVERIFY(openForm());
    QObject *acquisition = m_form->acquisition();
    Configuration *settings = m_harness->configuration();
    // The settings and the acquisition are remembered separately, as nothing here requires them to
    // be equal at the start. unchanged() compares all four values with these copies.
    const int type = settings->dohType();
    const QString servers = settings->dohServers();
    const int acquisitionType = acquisition->property("dnsOverHttps").toInt();
    const QString acquisitionServers = acquisition->property("dnsOverHttpsServers").toString();
    // The part in braces is the URI template variable of DNS over HTTPS. The text has to arrive in
    // the field, the acquisition and the settings exactly as typed, braces included.
    const QString server = "https://127.0.0.1/dns-query{?dns}";
    // Gives null when the click or the wait fails, which the caller checks. qWaitFor() is used
    // because QTRY_VERIFY leaves a function by a plain return, which a lambda with a result cannot
    // contain.
    const auto openDialog = [&]() -> QObject * {
        if (!m_form->click(m_form->item("acquisitionFormDoH")))
            return nullptr;
        QObject *dialog = nullptr;
        return QTest::qWaitFor([&] { return (dialog = m_form->popup("dohDialog")) != nullptr; })
                   ? dialog : nullptr;
    };
    const auto chooseSecureOnly = [&](QObject *dialog) {
        // Also checks the state the dialog opens in: the system choice ticked and the server list
        // disabled. As this runs again after Escape and after CANCEL, it shows that an abandoned
        // choice is not carried into the next opening.
        QQuickItem *list = m_form->popupItem(dialog, "dohServers");
        if (!m_form->popupItem(dialog, "dohSystem")->property("checked").toBool()
            || list->isEnabled())
            return false;
        // The list is disabled under the system choice, so this click has to come before the list
        // can take the focus and the typing.
        m_form->click(m_form->popupItem(dialog, "dohSecure"));
        m_form->click(list);
        QTest::keyClick(window(), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(window(), Qt::Key_Backspace);
        m_form->type(server);
        return list->property("text").toString() == server;
    };
    const auto unchanged = [&] {
        return settings->dohType() == type && settings->dohServers() == servers
               && acquisition->property("dnsOverHttps").toInt() == acquisitionType
               && acquisition->property("dnsOverHttpsServers").toString() == acquisitionServers;
    };
    // Three rounds follow: Escape, CANCEL and OK. OK comes last, since it changes the values that
    // unchanged() compares with.
    QObject *dialog = openDialog();
    QVERIFY(dialog);
    QVERIFY(chooseSecureOnly(dialog));
    QVERIFY(m_form->grab("acquisition-form-doh"));
    // Has to close the dialog alone; the form below it is checked to be still open.
    QTest::keyClick(window(), Qt::Key_Escape);
    QTRY_VERIFY(!m_form->popup("dohDialog"));
    QVERIFY(unchanged());
    QVERIFY(m_form->isOpen());
    dialog = openDialog();
    QVERIFY(dialog);
    QVERIFY(chooseSecureOnly(dialog));
    QVERIFY(m_form->click(m_form->popupItem(dialog, "dohCancel")));
    QTRY_VERIFY(!m_form->popup("dohDialog"));
    QVERIFY(unchanged());
    dialog = openDialog();
    QVERIFY(dialog);
    QVERIFY(chooseSecureOnly(dialog));
    QVERIFY(m_form->click(m_form->popupItem(dialog, "dohOk")));
    QTRY_VERIFY(!m_form->popup("dohDialog"));
    // Type 2 belongs to the "dohSecure" choice. The acquisition, the settings object and the
    // settings file are checked one by one, because OK has to reach all three.
    QCOMPARE(acquisition->property("dnsOverHttps").toInt(), 2);
    QCOMPARE(acquisition->property("dnsOverHttpsServers").toString(), server);
    QCOMPARE(settings->dohType(), 2);
    QCOMPARE(settings->dohServers(), server);
    QCOMPARE(AcquisitionFormDriver::savedConfiguration().value("general").toObject()
                 .value("doh").toString(), server);
    QVERIFY(m_form->isOpen());
}

// A secure choice whose servers fail the check: the main window says so and
// the dialog stays open with nothing written.
void TestAcquisitionForm::dohRefusesBadServers()
{
    QVERIFY(openForm());
    QObject *acquisition = m_form->acquisition();
    Configuration *settings = m_harness->configuration();
    // dohWritesOnlyOnOk() runs before this case and stores a server of its own in the shared
    // settings, so the value to compare with is read and not assumed.
    const QString servers = settings->dohServers();
    const QString acquisitionServers = acquisition->property("dnsOverHttpsServers").toString();
    QVERIFY(m_form->click(m_form->item("acquisitionFormDoH")));
    QObject *dialog = nullptr;
    QTRY_VERIFY((dialog = m_form->popup("dohDialog")));
    QVERIFY(m_form->click(m_form->popupItem(dialog, "dohFallback")));
    QQuickItem *list = m_form->popupItem(dialog, "dohServers");
    QVERIFY(m_form->click(list));
    QTest::keyClick(window(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(window(), Qt::Key_Backspace);
    m_form->type("ftp://127.0.0.1/dns");
    // Confirms that the controller's check refuses the typed text. The message awaited below then
    // has its reason in the input.
    QVERIFY(!controller()->checkDoH("ftp://127.0.0.1/dns"));
    QVERIFY(m_form->click(m_form->popupItem(dialog, "dohOk")));
    QObject *message = nullptr;
    QTRY_VERIFY((message = m_form->popup("messagePopup")));
    QCOMPARE(message->property("errorTitle").toString(), QString("ATTENTION"));
    QCOMPARE(message->property("errorDescription").toString(),
             QString("DoH setting error, please check Your servers!"));
    QVERIFY(m_form->grab("acquisition-form-doh-refused"));
    // The refusal must not close the dialog, so that the servers can be corrected. Neither the
    // settings nor the acquisition may have taken the text.
    QVERIFY(dialog->property("opened").toBool());
    QCOMPARE(settings->dohServers(), servers);
    QCOMPARE(acquisition->property("dnsOverHttpsServers").toString(), acquisitionServers);
    // The popup is a QML object known here as a QObject, so close() is called by name. The dialog
    // below it stays open until cleanup() closes what is left.
    QMetaObject::invokeMethod(message, "close");
}

void TestAcquisitionForm::escapeAndOutsideClicksKeepForm()
{
    QVERIFY(openForm());
    QTest::keyClick(window(), Qt::Key_Escape);
    // The two points lie on either side of the form, which covers x from 175 to 1075 in a window
    // 1250 pixels wide.
    QTest::mouseClick(window(), Qt::LeftButton, Qt::NoModifier, QPoint(20, 680));
    QTest::mouseClick(window(), Qt::LeftButton, Qt::NoModifier, QPoint(1200, 400));
    // Both reach the form before the cancel button's click does.
    QSignalSpy closed(m_form->form(), SIGNAL(closed()));
    QSignalSpy ok(m_form->form(), SIGNAL(onOk()));
    QVERIFY(m_form->isOpen());
    QVERIFY(m_form->click(m_form->item("acquisitionFormCancel")));
    // One signal in all: the form closes once, by the button, and the next line makes sure that
    // closing is not also reported as a start.
    QTRY_COMPARE(closed.size(), 1);
    QCOMPARE(ok.size(), 0);
}

// Without the capture program the traffic switch is off, disabled and says
// why; without stored proxies the list holds the two fixed routes and "Use
// All" cannot be ticked.
void TestAcquisitionForm::withoutCaptureProgram()
{
    // The driver refers to the window of the harness destroyed next, so it goes first. The new
    // harness is created only after the old one has gone.
    m_form.reset();
    m_harness.reset();
    CaseManagerHarness::Options options;
    options.configuration = seedConfiguration();
    // A path at which nothing exists makes the capture program count as missing, whatever is
    // installed on the machine.
    options.configuration.insert("network.tshark", QJsonObject{{"win32", "/nonexistent/dumpcap"}});
    m_harness = std::make_unique<CaseManagerHarness>(options);
    QVERIFY(m_harness->prepare());
    // Asked once before: no box at start-up.
    QVERIFY(putFile(m_harness->configuration()->configFolder + "/wireshark_dontshow", {}));
    // The marker file written just before has to be in place by now, as it keeps the question from
    // coming up during this call.
    QVERIFY(m_harness->start());
    // The main window may not exist at the first tries, so the pointer is tested before
    // isExposed() is called on it.
    QTRY_VERIFY(window() && window()->isExposed());
    QVERIFY(!controller()->wiresharkExist());
    // Opened as a batch, the mode in which route() ticks "Use All", so that the disabled switch
    // below is explained by the missing proxies.
    QVERIFY(openForm(true));
    QObject *acquisition = m_form->acquisition();
    QCOMPARE(acquisition->property("doNetworkTraffic").toBool(), false);
    QQuickItem *traffic = m_form->item("networkTrafficCheckBox");
    QVERIFY(!traffic->isEnabled());
    QCOMPARE(traffic->property("checked").toBool(), false);
    QVERIFY(m_form->hover(traffic));
    QObject *tip = m_form->item("networkTrafficCheck")->findChild<QObject *>(
        "networkTrafficCheckToolTip");
    QTRY_VERIFY(tip->property("opened").toBool());
    QCOMPARE(tip->property("text").toString(),
             QString("Network traffic capture disable due to Wireshark not installed."));
    QVERIFY(m_form->grab("acquisition-form-without-capture"));
    QVERIFY(!m_form->item("useAllProxies")->isEnabled());
    QVERIFY(m_form->click(m_form->item("acquisitionProxyCombo")));
    // The new harness starts without the proxies added in initTestCase(). I2P is therefore entry 1
    // here and not 3.
    QTRY_COMPARE(m_form->listRows().size(), 2);
    QCOMPARE(AcquisitionFormDriver::rowText(m_form->listRows().at(0)), QString("No proxy"));
    QCOMPARE(AcquisitionFormDriver::rowText(m_form->listRows().at(1)), QString("I2P + Internet"));
    QTest::keyClick(window(), Qt::Key_Escape);
    QTRY_VERIFY(m_form->listRows().isEmpty());
    // A stored name with markup shows as typed, in the list and in the box,
    // and loads nothing.
    LocalHttpServer server;
    // Serves no pages. It is there to record a request, which would arrive if the proxy's name
    // were shown as rich text and its image loaded.
    QVERIFY(server.listen());
    const QString marked = "<img src=\"" + server.url("/pixel.png") + "\"><b>Marked</b>";
    controller()->addProxy(marked, "203.0.113.40", "8080", "", "", "HTTP", "", "");
    // The list takes the stored proxies a moment later.
    QQuickItem *box = m_form->item("acquisitionProxyCombo");
    QVERIFY(m_form->click(box));
    QTRY_COMPARE(m_form->listRows().size(), 3);
    QCOMPARE(AcquisitionFormDriver::rowText(m_form->listRows().at(1)), marked);
    QVERIFY(m_form->grab("acquisition-form-marked-list"));
    QVERIFY(m_form->click(m_form->listRows().at(1)));
    QTRY_COMPARE(box->property("currentIndex").toInt(), 1);
    QQuickItem *shown = findQuickItem(box, "formComboText");
    QVERIFY(shown);
    QCOMPARE(shown->property("text").toString(), marked);
    QVERIFY(m_form->grab("acquisition-form-marked-proxy"));
    // Checked after the name has been shown in the list and in the box, the two places that could
    // have fetched the image.
    QVERIFY(server.requests().isEmpty());
}

int main(int argc, char *argv[])
{
    // Declared before the application and so destroyed after it, which keeps the display alive as
    // long as the application uses it. The monitors fill the screen side by side: the left one
    // covers x from 0 to 1279, and the right one begins at 1280.
    XvfbServer server;
    // Two monitors at the same scaling.
    if (!startOwnMonitors(server, QSize(2560, 1024),
                          {{"left", QRect(0, 0, 1280, 1024), true, true},
                           {"right", QRect(1280, 0, 1280, 1024), false, false}}))
        return 1;
    // The constructor connects to the display, so the monitors have to be running by now.
    QApplication application(argc, argv);
    TestAcquisitionForm test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_acquisitionform.moc"
