/*
 * Drives the web form's DNS-over-HTTPS dialog in the case manager, starts an acquisition and
 * follows the choice through three places: the form's acquisition object, the browser process's
 * environment and the ChainOfCustody table. A page on a local site is set as the initial page
 * before the bed starts, and the page driver is made last because it works on the bed's harness.
 * Browser window, database row and page colour are polled for, as another process brings them
 * about.
 */
#include "controller/quilloncontroller.h"
#include "controllerbrowserbed.h"
#include "casedatafolder.h"
#include "casemanagerharness.h"
#include "casemanagerpagedriver.h"
#include "localhttpserver.h"
#include "desktoptestmain.h"
#include "quickitemsearch.h"
#include "screengrab.h"
#include "signalwait.h"
#include "sqlite3program.h"
#include "standinbrowserfolder.h"
#include "xvfbserver.h"

#include "session/storage.h"

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QImage>
#include <QJsonObject>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <memory>

namespace {

const QSize ScreenSize(1920, 1080);
const QString CaseId = QStringLiteral("C-20240601-100000000UTC");
// The #3a7d44 of the body served in initTestCase; the last check compares a screen pixel with it,
// so the two must change together.
const QColor PageColour(0x3a, 0x7d, 0x44);
const QString Servers = QStringLiteral("https://127.0.0.1/dns-query{?dns}");

} // namespace

// Secure Only chosen in the DNS-over-HTTPS dialog of the web form, then the
// acquisition started: the real sablonet-browser launched by the real
// controller gets the mode and servers in its environment and records in its
// chain of custody that the mode was asked for and could not be applied.
class TestDohAcquisition : public QObject
{
    Q_OBJECT

public:
    explicit TestDohAcquisition(XvfbServer &server)
        : m_bed(server, QStringLiteral(PROGRAM_FOLDER_PARENT),
                QStringLiteral(SABLONET_BROWSER_PATH))
    {
    }

private slots:
    void initTestCase();
    void cleanupTestCase();

    void requestedModeRecordedAsNotApplied();

private:
    QQuickWindow *window() const { return m_bed.harness().mainWindow(); }
    QQuickItem *windowItem(const QString &name) const
    {
        return findQuickItem(window()->contentItem(), name);
    }
    static QQuickItem *popupItem(QObject *popup, const QString &name);
    // The acquisition's database once the browser has made it; empty before.
    QString acquisitionDatabase(const QString &uid) const;

    ControllerBrowserBed m_bed;
    LocalHttpServer m_site;
    std::unique_ptr<CaseManagerPageDriver> m_page;
};

void TestDohAcquisition::initTestCase()
{
    QVERIFY(QDir().mkpath(QStringLiteral(TEST_ARTIFACTS)));
    QVERIFY(m_site.listen());
    m_site.setResponse("/page", 200,
                       "<html><body style='background: #3a7d44'>resolved</body></html>",
                       {{"Content-Type", "text/html"}});
    QVERIFY(m_bed.start(CaseId, {{"general", QJsonObject{{"initialpage", m_site.url("/page")}}}}));
    QTRY_VERIFY(window()->isExposed());
    m_page = std::make_unique<CaseManagerPageDriver>(m_bed.harness());
}

void TestDohAcquisition::cleanupTestCase()
{
    // The driver was built on the bed's harness, so it goes before the bed stops; it is still null
    // when initTestCase failed early.
    m_page.reset();
    m_bed.endLeftBrowser();
    m_bed.stop();
}

QQuickItem *TestDohAcquisition::popupItem(QObject *popup, const QString &name)
{
    // The search starts at the parent of the popup's content, so items beside the content are
    // found too. A null popup or one without content gives null.
    auto *content = popup ? popup->property("contentItem").value<QQuickItem *>() : nullptr;
    return content ? findQuickItem(content->parentItem(), name) : nullptr;
}

QString TestDohAcquisition::acquisitionDatabase(const QString &uid) const
{
    const QString caseFolder = m_bed.harness().folder()->caseFolder(CaseId);
    // The search goes by file name through all subfolders, and an empty result tells the polling
    // caller to try again.
    QDirIterator files(caseFolder, {uid + Storage::dbSuffix}, QDir::Files,
                       QDirIterator::Subdirectories);
    return files.hasNext() ? files.next() : QString();
}

void TestDohAcquisition::requestedModeRecordedAsNotApplied()
{
    QVERIFY(m_page->click(windowItem("newAcqButton")));
    QObject *form = nullptr;
    QTRY_VERIFY((form = openPopup(window(), "acquisitionForm")));
    QVariant made;
    // The uid is read from the form's own acquisition before the start, since the database is
    // later found by it. The same object shows below what the dialog stored.
    QVERIFY(QMetaObject::invokeMethod(form, "getAcquisition", Q_RETURN_ARG(QVariant, made)));
    QObject *acquisition = made.value<QObject *>();
    const QString uid = acquisition->property("uid").toString();
    QVERIFY(!uid.isEmpty());

    QVERIFY(m_page->click(popupItem(form, "acquisitionFormDoH")));
    QObject *dialog = nullptr;
    QTRY_VERIFY((dialog = openPopup(window(), "dohDialog")));
    QVERIFY(m_page->click(popupItem(dialog, "dohSecure")));
    QQuickItem *list = popupItem(dialog, "dohServers");
    QVERIFY(m_page->click(list));
    // Key events go to the item with focus, so typing waits for it. Select-all and Backspace then
    // clear any text already there, or the exact comparison below would fail.
    QTRY_VERIFY(list->hasActiveFocus());
    QTest::keyClick(window(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(window(), Qt::Key_Backspace);
    m_page->type(Servers);
    QCOMPARE(list->property("text").toString(), Servers);
    QVERIFY(m_page->click(popupItem(dialog, "dohOk")));
    QTRY_VERIFY(!openPopup(window(), "dohDialog"));
    QVERIFY(!openPopup(window(), "messagePopup"));
    // The same 2 must reach the browser as NORVA_DOH_TYPE, checked below.
    QCOMPARE(acquisition->property("dnsOverHttps").toInt(), 2);
    QVERIFY(m_page->grab("doh-acquisition-form"));

    QQuickItem *name = popupItem(form, "acquisitionFormName");
    QVERIFY(m_page->click(name));
    QTRY_VERIFY(name->hasActiveFocus());
    m_page->type("Resolver page");
    QVERIFY(m_page->click(popupItem(form, "acquisitionFormStart")));
    // The start may ask for confirmation or go straight to the spinner; either ends the wait, and
    // only a confirmation is answered, by the button its own okTitle names.
    QTRY_VERIFY(openPopup(window(), "acquisitionFormConfirmation") || openPopup(window(), "spinner"));
    if (QObject *attention = openPopup(window(), "acquisitionFormConfirmation"))
        QVERIFY(m_page->click(popupButton(attention, attention->property("okTitle").toString())));

    quint32 browser = 0;
    QVERIFY(SignalWait::polling([&] { return (browser = m_bed.browserWindow()) != 0; },
                                120000, 250));
    // The window leads to the process behind it, so the environment checked is the one the running
    // browser has.
    const qint64 pid = m_bed.windowProcess(browser);
    QVERIFY(pid > 0);
    QCOMPARE(StandInBrowserFolder::environmentOf(pid, "NORVA_DOH_TYPE"), QString("2"));
    QCOMPARE(StandInBrowserFolder::environmentOf(pid, "NORVA_DOH_SERVERS"), Servers);

    // sqlite3 prints the description's line feed as it stands: two lines.
    QStringList row;
    QVERIFY(SignalWait::polling(
        [&] {
            const QString database = acquisitionDatabase(uid);
            // No database yet and no matching row yet both leave the list empty, so the poll goes
            // on, every 500 ms for at most two minutes.
            row = database.isEmpty()
                      ? QStringList()
                      : runSqlite3(database,
                                   QStringLiteral("SELECT Event_Type || '|' || Event_Description "
                                                  "FROM ChainOfCustody WHERE Event_Description "
                                                  "LIKE 'DNS Over HTTPS:%'"));
            return !row.isEmpty();
        },
        120000, 500));
    // The first System is the Event_Type, put before the bar by the query; the second belongs to
    // the description.
    QCOMPARE(row, (QStringList{"System|DNS Over HTTPS: System",
                               "Secure Only was requested; secure DNS could not be applied"}));
    // Names still resolve, as under System: the browser shows the page.
    QVERIFY(SignalWait::polling(
        [] {
            const QImage screen = grabScreenTo(QStringLiteral(TEST_ARTIFACTS),
                                               QStringLiteral("doh-acquisition-browser"));
            // The size is compared first, so the pixel, the middle of a 1920 x 1080 screen, is
            // read only from an image that contains it.
            return screen.size() == ScreenSize && screen.pixelColor(960, 540) == PageColour;
        },
        120000, 500));
}

int main(int argc, char **argv)
{
    return runOnOwnDesktop<TestDohAcquisition, QApplication>(argc, argv, ScreenSize);
}

#include "tst_dohacquisition.moc"
