#include "acquisitionformdriver.h"
#include "casedatafolder.h"
#include "casemanagerharness.h"
#include "casemanagerpagedriver.h"
#include "enginexvfbtestmain.h"
#include "quickitemsearch.h"
#include "standinbrowserfolder.h"

#include "controller/quilloncontroller.h"
#include "platform/settings/configuration.h"

#include <QColor>
#include <QQuickItem>
#include <QQuickWindow>
#include <QScopeGuard>
#include <QTest>

#include <memory>

namespace {

const QString OpenCase = QStringLiteral("C-20240601-090000000UTC");
const QString Accepted = QStringLiteral("https://127.0.0.1/dns-query{?dns}");
const QString Notice = QStringLiteral(
    "This build's web engine cannot apply DNS over HTTPS: names resolve as in the System "
    "mode; the chain of custody records the requested mode as not applied.");
// Every text of the form and the dialog that speaks of name resolution: none
// may say that secure DNS is in force.
const QStringList ResolutionTexts{"DoH Settings", "DNS over HTTPS", "System",
                                  "Secure With Fallback", "Secure Only", Notice,
                                  "type in DNS Servers"};

} // namespace

// The DNS-over-HTTPS dialog opened from the web acquisition form of the case
// manager page, over the real controller, its settings and its engine check;
// a stand-in browser takes the web acquisitions it starts. One controller for
// all cases: it holds the splash for eight seconds.
class TestDohDialog : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();

    void opensOnSystem();
    void serversFollowTheSettingUntilTyped();
    void systemStoresTypedServersUnchecked();
    void refusedServers_data();
    void refusedServers();
    void acceptedServersReachTheBrowser_data();
    void acceptedServersReachTheBrowser();
    void cancelEscapeAndOutsideClick_data();
    void cancelEscapeAndOutsideClick();

private:
    QuillonController *controller() const { return m_harness->controller(); }
    Configuration *settings() const { return m_harness->configuration(); }
    QObject *form() const { return m_page->popup("acquisitionForm"); }
    QObject *acquisition() const;
    bool openForm();
    QObject *openDialog();
    QQuickItem *dialogItem(QObject *dialog, const QString &name) const;
    // Picks the mode's radio button and types the servers over the list.
    bool choose(QObject *dialog, const QString &mode, const QString &servers);
    bool showsSystem(QObject *dialog) const;
    // What the form and the dialog show that is not a person's input.
    QStringList shownTexts(QObject *dialog) const;
    // START on the form, the traffic warning answered; the stand-in's pid.
    qint64 startAcquisition();

    std::unique_ptr<StandInBrowserFolder> m_browser;
    std::unique_ptr<CaseManagerHarness> m_harness;
    std::unique_ptr<CaseManagerPageDriver> m_page;
};

void TestDohDialog::initTestCase()
{
    m_browser = std::make_unique<StandInBrowserFolder>(QStringLiteral(STANDIN_BROWSER));
    QVERIFY(m_browser->isValid());
    m_harness = std::make_unique<CaseManagerHarness>();
    QVERIFY(m_harness->prepare());
    QVERIFY(m_harness->folder()->addCase({OpenCase, "EXT-DOH", "Open", "resolvers", {}}));
    QVERIFY(m_harness->start());
    m_page = std::make_unique<CaseManagerPageDriver>(*m_harness);
    QTRY_VERIFY(m_page->window()->isExposed());
    QVERIFY(m_page->select(OpenCase));
}

void TestDohDialog::cleanup()
{
    for (const char *name : {"messagePopup", "dohDialog", "acquisitionForm"})
        while (QObject *popup = m_page->popup(name)) {
            QMetaObject::invokeMethod(popup, "close");
            QTRY_VERIFY(!popup->property("opened").toBool());
        }
}

QObject *TestDohDialog::acquisition() const
{
    QVariant made;
    if (!form() || !QMetaObject::invokeMethod(form(), "getAcquisition", Q_RETURN_ARG(QVariant, made)))
        return nullptr;
    return made.value<QObject *>();
}

bool TestDohDialog::openForm()
{
    return m_page->click(m_page->item("newAcqButton"))
           && QTest::qWaitFor([this] { return form() != nullptr; });
}

QObject *TestDohDialog::openDialog()
{
    if (!m_page->click(m_page->item("acquisitionFormDoH")))
        return nullptr;
    QObject *dialog = nullptr;
    return QTest::qWaitFor([&] { return (dialog = m_page->popup("dohDialog")) != nullptr; })
               ? dialog : nullptr;
}

QQuickItem *TestDohDialog::dialogItem(QObject *dialog, const QString &name) const
{
    auto *content = dialog ? dialog->property("contentItem").value<QQuickItem *>() : nullptr;
    return content ? findQuickItem(content, name) : nullptr;
}

bool TestDohDialog::choose(QObject *dialog, const QString &mode, const QString &servers)
{
    QQuickItem *list = dialogItem(dialog, "dohServers");
    if (!m_page->click(dialogItem(dialog, mode)) || !list->isEnabled() || !m_page->click(list)
        || !QTest::qWaitFor([list] { return list->hasActiveFocus(); }))
        return false;
    QTest::keyClick(m_page->window(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(m_page->window(), Qt::Key_Backspace);
    m_page->type(servers);
    return list->property("text").toString() == servers;
}

bool TestDohDialog::showsSystem(QObject *dialog) const
{
    QQuickItem *notice = dialogItem(dialog, "dohNotApplied");
    return dialogItem(dialog, "dohSystem")->property("checked").toBool()
           && !dialogItem(dialog, "dohFallback")->property("checked").toBool()
           && !dialogItem(dialog, "dohSecure")->property("checked").toBool()
           && !dialogItem(dialog, "dohServers")->isEnabled() && notice->isVisible()
           && notice->property("text").toString() == Notice
           && notice->property("color").value<QColor>() == QColor("#FFB76B");
}

QStringList TestDohDialog::shownTexts(QObject *dialog) const
{
    QStringList texts;
    const auto collect = [&texts](QQuickItem *root) {
        QList<QQuickItem *> items{root};
        while (!items.isEmpty()) {
            QQuickItem *item = items.takeFirst();
            items += item->childItems();
            if (!item->isVisible())
                continue;
            for (const char *name : {"text", "placeholderText"}) {
                const QString text = item->property(name).toString();
                if (!text.isEmpty() && item->objectName() != "dohServers")
                    texts.append(text);
            }
        }
    };
    collect(form()->property("contentItem").value<QQuickItem *>());
    collect(dialog->property("contentItem").value<QQuickItem *>());
    texts.append(dialogItem(dialog, "dohServers")->property("placeholderText").toString());
    return texts;
}

qint64 TestDohDialog::startAcquisition()
{
    const int launched = m_browser->launchCount();
    m_page->click(m_page->item("acquisitionFormName"));
    m_page->type("Resolver shop");
    m_page->click(m_page->item("acquisitionFormStart"));
    // The traffic recording ticked by default asks first.
    if (!QTest::qWaitFor([this] {
            return m_page->popup("acquisitionFormConfirmation") || m_page->popup("spinner");
        }))
        return 0;
    if (QObject *attention = m_page->popup("acquisitionFormConfirmation"))
        m_page->click(m_page->popupButton(attention, attention->property("okTitle").toString()));
    return m_browser->waitForLaunch(launched);
}

void TestDohDialog::opensOnSystem()
{
    QVERIFY(openForm());
    QObject *dialog = openDialog();
    QVERIFY(dialog);
    QVERIFY(showsSystem(dialog));
    QCOMPARE(dialog->property("width").toInt(), 520);
    // The notice's line and one spacing on top of the frame's 270.
    QQuickItem *notice = dialogItem(dialog, "dohNotApplied");
    QCOMPARE(dialog->property("height").toReal(), 270 + notice->implicitHeight() + 10);
    QVERIFY(notice->property("lineCount").toInt() >= 2);
    auto *overlay = dialog->property("parent").value<QQuickItem *>();
    QCOMPARE(dialog->property("x").toReal(), qRound((overlay->width() - 520) / 2));
    QCOMPARE(dialog->property("y").toReal(),
             qRound((overlay->height() - dialog->property("height").toReal()) / 2));
    QVERIFY(m_page->grab("doh-opened"));
}

// The list shows the stored servers and follows them, until the user types:
// a later change of the setting no longer replaces what was typed.
void TestDohDialog::serversFollowTheSettingUntilTyped()
{
    const QString stored = settings()->dohServers();
    const auto restore = qScopeGuard([&] { settings()->setDohServers(stored); });
    QVERIFY(openForm());
    QObject *dialog = openDialog();
    QVERIFY(dialog);
    QQuickItem *list = dialogItem(dialog, "dohServers");
    QCOMPARE(list->property("text").toString(), stored);
    settings()->setDohServers("https://127.0.0.4/elsewhere{?dns}");
    QCOMPARE(list->property("text").toString(), QString("https://127.0.0.4/elsewhere{?dns}"));
    QVERIFY(choose(dialog, "dohFallback", Accepted));
    settings()->setDohServers("https://127.0.0.5/later{?dns}");
    QCOMPARE(list->property("text").toString(), Accepted);
}

// Under System the servers are stored as typed, checked by nobody: the list
// here would not pass the engine's rule.
void TestDohDialog::systemStoresTypedServersUnchecked()
{
    const QString typed = QStringLiteral("http://127.0.0.1/plain\n\nnot a template");
    QVERIFY(!controller()->checkDoH(typed));
    QVERIFY(openForm());
    QObject *dialog = openDialog();
    QVERIFY(dialog);
    QVERIFY(choose(dialog, "dohSecure", typed));
    QVERIFY(m_page->click(dialogItem(dialog, "dohSystem")));
    QVERIFY(!dialogItem(dialog, "dohServers")->isEnabled());
    QVERIFY(m_page->grab("doh-system-typed"));
    QVERIFY(m_page->click(dialogItem(dialog, "dohOk")));
    QTRY_VERIFY(!m_page->popup("dohDialog"));
    QVERIFY(!m_page->popup("messagePopup"));
    QCOMPARE(settings()->dohType(), 0);
    QCOMPARE(settings()->dohServers(), typed);
    QCOMPARE(AcquisitionFormDriver::savedConfiguration().value("general").toObject()
                 .value("doh").toString(), typed);
    QCOMPARE(acquisition()->property("dnsOverHttps").toInt(), 0);
    QCOMPARE(acquisition()->property("dnsOverHttpsServers").toString(), typed);
}

void TestDohDialog::refusedServers_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QString>("servers");
    for (const QString &mode : {QStringLiteral("dohFallback"), QStringLiteral("dohSecure")}) {
        QTest::addRow("%s empty line", qPrintable(mode)) << mode << Accepted + "\n\n" + Accepted;
        QTest::addRow("%s http", qPrintable(mode)) << mode << "http://127.0.0.1/dns-query{?dns}";
    }
}

// The main window's message; the dialog stays with what was typed and
// nothing is written anywhere.
void TestDohDialog::refusedServers()
{
    QFETCH(QString, mode);
    QFETCH(QString, servers);
    QVERIFY(!controller()->checkDoH(servers));
    QVERIFY(openForm());
    QObject *acquisition = this->acquisition();
    const int type = settings()->dohType();
    const QString stored = settings()->dohServers();
    const QByteArray file = AcquisitionFormDriver::savedConfigurationText();
    const QVariant acquisitionType = acquisition->property("dnsOverHttps");
    const QVariant acquisitionServers = acquisition->property("dnsOverHttpsServers");
    QObject *dialog = openDialog();
    QVERIFY(dialog);
    QVERIFY(choose(dialog, mode, servers));
    QVERIFY(m_page->click(dialogItem(dialog, "dohOk")));
    QObject *message = nullptr;
    QTRY_VERIFY((message = m_page->popup("messagePopup")));
    QCOMPARE(message->property("errorTitle").toString(), QString("ATTENTION"));
    QCOMPARE(message->property("errorDescription").toString(),
             QString("DoH setting error, please check Your servers!"));
    QVERIFY(m_page->grab("doh-refused-" + QString(QTest::currentDataTag()).replace(' ', '-')));
    QVERIFY(m_page->click(m_page->popupButton(message, "OK")));
    QTRY_VERIFY(!m_page->popup("messagePopup"));
    QVERIFY(dialog->property("opened").toBool());
    QVERIFY(dialogItem(dialog, mode)->property("checked").toBool());
    QCOMPARE(dialogItem(dialog, "dohServers")->property("text").toString(), servers);
    QCOMPARE(settings()->dohType(), type);
    QCOMPARE(settings()->dohServers(), stored);
    QCOMPARE(AcquisitionFormDriver::savedConfigurationText(), file);
    QCOMPARE(acquisition->property("dnsOverHttps"), acquisitionType);
    QCOMPARE(acquisition->property("dnsOverHttpsServers"), acquisitionServers);
}

void TestDohDialog::acceptedServersReachTheBrowser_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("servers");
    QTest::newRow("fallback") << "dohFallback" << 1 << Accepted;
    QTest::newRow("secure only") << "dohSecure" << 2
                                 << Accepted + "\nhttps://127.0.0.2/resolve{?dns}";
}

// OK stores the mode in memory and the servers in config.json, hands both to
// the acquisition, and the browser started next finds them in its
// environment. The next opening starts on System again.
void TestDohDialog::acceptedServersReachTheBrowser()
{
    QFETCH(QString, mode);
    QFETCH(int, type);
    QFETCH(QString, servers);
    QVERIFY(controller()->checkDoH(servers));
    QVERIFY(openForm());
    QObject *dialog = openDialog();
    QVERIFY(dialog);
    QVERIFY(choose(dialog, mode, servers));
    for (const QString &text : shownTexts(dialog))
        QVERIFY2(ResolutionTexts.contains(text)
                     || !(text.contains("DNS", Qt::CaseInsensitive) || text.contains("DoH")
                          || text.contains("resol", Qt::CaseInsensitive)),
                 qPrintable(text));
    const QString tag = QString(QTest::currentDataTag()).replace(' ', '-');
    QVERIFY(m_page->grab("doh-accepted-" + tag));
    QVERIFY(m_page->click(dialogItem(dialog, "dohOk")));
    QTRY_VERIFY(!m_page->popup("dohDialog"));
    QVERIFY(!m_page->popup("messagePopup"));
    QCOMPARE(settings()->dohType(), type);
    QCOMPARE(settings()->dohServers(), servers);
    const QJsonObject saved = AcquisitionFormDriver::savedConfiguration();
    QCOMPARE(saved.value("general").toObject().value("doh").toString(), servers);
    // The mode lives in memory only.
    QVERIFY(!AcquisitionFormDriver::savedConfigurationText().contains("dohType"));
    QCOMPARE(acquisition()->property("dnsOverHttps").toInt(), type);
    QCOMPARE(acquisition()->property("dnsOverHttpsServers").toString(), servers);

    dialog = openDialog();
    QVERIFY(dialog);
    QVERIFY(showsSystem(dialog));
    QCOMPARE(dialogItem(dialog, "dohServers")->property("text").toString(), servers);
    QVERIFY(m_page->grab("doh-reopened-" + tag));
    QVERIFY(m_page->click(dialogItem(dialog, "dohCancel")));
    QTRY_VERIFY(!m_page->popup("dohDialog"));

    const qint64 pid = startAcquisition();
    QVERIFY(pid > 0);
    QCOMPARE(StandInBrowserFolder::environmentOf(pid, "NORVA_DOH_TYPE"), QString::number(type));
    QCOMPARE(StandInBrowserFolder::environmentOf(pid, "NORVA_DOH_SERVERS"), servers);
    QVERIFY(StandInBrowserFolder::stop(pid));
    QTRY_VERIFY_WITH_TIMEOUT(!m_page->popup("spinner"), 20000);
    for (const char *name : {"messagePopup", "acquisitionWarnings", "reviewOffer"})
        if (QObject *popup = m_page->popup(name))
            QMetaObject::invokeMethod(popup, "close");
}

void TestDohDialog::cancelEscapeAndOutsideClick_data()
{
    QTest::addColumn<bool>("escape");
    QTest::newRow("cancel") << false;
    QTest::newRow("escape") << true;
}

// A click outside leaves the dialog open; CANCEL and Escape close it with the
// configuration and the acquisition as they were.
void TestDohDialog::cancelEscapeAndOutsideClick()
{
    QFETCH(bool, escape);
    QVERIFY(openForm());
    QObject *acquisition = this->acquisition();
    acquisition->setProperty("dnsOverHttps", 1);
    acquisition->setProperty("dnsOverHttpsServers", Accepted);
    const int type = settings()->dohType();
    const QString stored = settings()->dohServers();
    const QByteArray file = AcquisitionFormDriver::savedConfigurationText();
    QObject *dialog = openDialog();
    QVERIFY(dialog);
    QVERIFY(choose(dialog, "dohSecure", "https://127.0.0.3/other{?dns}"));
    QTest::mouseClick(m_page->window(), Qt::LeftButton, Qt::NoModifier, QPoint(30, 30));
    QTest::mouseClick(m_page->window(), Qt::LeftButton, Qt::NoModifier, QPoint(1800, 1000));
    QVERIFY(dialog->property("opened").toBool());
    if (escape)
        QTest::keyClick(m_page->window(), Qt::Key_Escape);
    else
        QVERIFY(m_page->click(dialogItem(dialog, "dohCancel")));
    QTRY_VERIFY(!m_page->popup("dohDialog"));
    QVERIFY(form());
    QCOMPARE(settings()->dohType(), type);
    QCOMPARE(settings()->dohServers(), stored);
    QCOMPARE(AcquisitionFormDriver::savedConfigurationText(), file);
    QCOMPARE(acquisition->property("dnsOverHttps").toInt(), 1);
    QCOMPARE(acquisition->property("dnsOverHttpsServers").toString(), Accepted);
}

int main(int argc, char *argv[])
{
    return runEngineTestOnOwnXvfb<TestDohDialog>(argc, argv, {}, QSize(1920, 1080));
}

#include "tst_dohdialog.moc"
