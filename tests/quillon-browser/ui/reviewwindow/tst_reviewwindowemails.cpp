#include "reviewwindowsession.h"

#include "canarywatcher.h"
#include "enginetestsupport.h"
#include "hostilecontent.h"
#include "loopbacktrap.h"
#include "quickitemsearch.h"
#include "reviewableacquisition.h"
#include "reviewmails.h"
#include "scriptedreviewdialogs.h"
#include "signalwait.h"
#include "swappedframes.h"
#include "testfiles.h"
#include "windowgrab.h"

#include "controller/quillon.h"

#include <QDir>
#include <QGuiApplication>
#include <QQuickItem>
#include <QtWebEngineQuick/private/qquickwebengineview_p.h>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using Call = ScriptedReviewDialogs::Call;

namespace {

constexpr int MailAcquisition = 2;

// The rows of the list, in the order the acquisition stores them.
enum Row { First, Second, Capitals, Hostile, ClimbingOut, WithoutHtml, Long };

const QString FirstPath = QStringLiteral("/Mail/E-1-Mail.eml");
const QString SecondPath = QStringLiteral("/Mail/E-2-Mail.eml");
const QString CapitalsPath = QStringLiteral("/Mail/E-3-Mail.EML");
const QString HostilePath = QStringLiteral("/Mail/E-4-Mail.eml");
// Through the mail folder and out to the case folder beside the acquisition.
const QString ClimbingPath = QStringLiteral("/Mail/../../outside-mail/E-5-Mail.eml");
const QString WithoutHtmlPath = QStringLiteral("/Mail/E-6-Mail.eml");
// Its HTML takes the engine a while to lay out, so a later choice comes during that load.
const QString LongPath = QStringLiteral("/Mail/E-7-Mail.eml");

QByteArray plainMail(const QByteArray &subject, const QByteArray &body)
{
    return "From: witness@mail.test\r\nTo: ada@mail.test\r\nSubject: " + subject
           + "\r\nContent-Type: text/plain; charset=utf-8\r\n\r\n" + body + "\r\n";
}

QByteArray mailHtml(const QByteArray &body)
{
    return "<!doctype html><html><body><p>" + body + "</p></body></html>";
}

} // namespace

// The EMAILS page of a mail acquisition's review over the real controller: the stored mails
// listed, the current one shown as its raw source, as the stored message and as its HTML,
// each in a review web view, and saved through the file menu; hostile mails and a stored path
// that leads out of the acquisition reach nothing.
class TestReviewWindowEmails : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();

    void firstMailLoadsWithoutAClick();
    void anotherMailUpdatesTheViews_data();
    void anotherMailUpdatesTheViews();
    void missingRenderingShowsTheEngineError();
    void mailChosenDuringALoadShowsItself_data();
    void mailChosenDuringALoadShowsItself();
    void rightClickOffersOnlyDownload();
    void savingTheShownMailSavesItsFile_data();
    void savingTheShownMailSavesItsFile();
    void hostileMailsReachNothing_data();
    void hostileMailsReachNothing();
    void acquisitionIsUnchanged();

private:
    QString url(const QString &relative, bool html) const
    {
        return m_quillon->mailForWebEngine(relative, html);
    }
    QQuickWebEngineView *view(bool html) const
    {
        return qobject_cast<QQuickWebEngineView *>(
            m_review->item(html ? QStringLiteral("mailViewHtml") : QStringLiteral("mailView")));
    }
    // Until the view shows that URL loaded; an empty one: any page of its own (data URL).
    bool waitForLoad(bool html, const QString &expected) const;
    QQuickItem *row(int index) const;
    bool clickRow(int index, Qt::MouseButton button = Qt::LeftButton) const;
    QString emailText() const
    {
        return m_review->item(QStringLiteral("emailText"))->property("text").toString();
    }
    // The raw message as the text area holds it: its line ends are "\n".
    QString sourceText(const QString &relative) const
    {
        return QString::fromUtf8(m_eml.value(relative)).replace(QStringLiteral("\r\n"), "\n");
    }
    QQuickItem *menuItem(const QString &objectName) const;

    std::unique_ptr<ReviewWindowSession> m_review;
    Quillon *m_quillon = nullptr;
    std::shared_ptr<ScriptedReviewDialogs::Script> m_script;
    QTemporaryDir m_outside;
    QStringList m_canaryFolders;
    QHash<QString, QByteArray> m_eml;
    QHash<QString, QString> m_before;
    LoopbackTrap m_trap;
    CanaryWatcher m_watcher;
};

void TestReviewWindowEmails::initTestCase()
{
    QVERIFY(m_trap.port() != 0);
    QVERIFY(m_watcher.isValid());
    ReviewedAcquisition mail;
    mail.type = MailAcquisition;
    m_review = std::make_unique<ReviewWindowSession>(mail);
    QVERIFY(m_review->isPrepared());
    const QString folder = m_review->fixture().acquisitionFolder();
    m_canaryFolders = {folder + QStringLiteral("/Evidences/canaries"),
                       m_outside.filePath(QStringLiteral("outside"))};
    for (const QString &canaries : m_canaryFolders)
        for (const QString &file : HostileContent::writeCanaries(canaries))
            QVERIFY(m_watcher.watch(file));

    const quint16 port = m_trap.port();
    const QList<ReviewMails::Mail> mails{
        {"E-1", FirstPath, plainMail("First", "<b>first</b> & body"), mailHtml("first html")},
        {"E-2", SecondPath, plainMail("Second", "second body"), mailHtml("second html")},
        {"E-3", CapitalsPath, plainMail("Capitals", "capitals body"), mailHtml("unused")},
        {"E-4", HostilePath, HostileContent::eml(port, m_canaryFolders),
         HostileContent::page(port, m_canaryFolders)},
        {"E-5", ClimbingPath, HostileContent::eml(port, m_canaryFolders),
         HostileContent::page(port, m_canaryFolders)},
        {"E-6", WithoutHtmlPath, plainMail("Without HTML", "only the message"), QByteArray()},
        {"E-7", LongPath, plainMail("Long", "long body"),
         mailHtml(QByteArray("<p>a long line of the mail</p>").repeated(200000))}};
    for (const ReviewMails::Mail &stored : mails) {
        QVERIFY(ReviewMails::add(m_review->fixture().databasePath(), folder, stored));
        m_eml.insert(stored.relativePath, stored.eml);
    }
    // What lies out of the acquisition is watched as a canary too.
    QString climbedHtml = folder + ClimbingPath;
    climbedHtml.replace(".eml", ".html");
    QVERIFY(m_watcher.watch(QDir::cleanPath(folder + ClimbingPath)));
    QVERIFY(m_watcher.watch(QDir::cleanPath(climbedHtml)));

    m_before = folderDigests(folder);
    m_quillon = m_review->open();
    QVERIFY(m_quillon);
}

void TestReviewWindowEmails::cleanupTestCase()
{
    m_review.reset();
    QGuiApplication::setQuitOnLastWindowClosed(true);
}

void TestReviewWindowEmails::init()
{
    m_script = std::make_shared<ScriptedReviewDialogs::Script>();
    m_quillon->setReviewDialogs(std::make_unique<ScriptedReviewDialogs>(m_script));
    m_trap.reset();
    m_watcher.reset();
}

bool TestReviewWindowEmails::waitForLoad(bool html, const QString &expected) const
{
    QQuickWebEngineView *shown = view(html);
    const auto loaded = [shown, expected] {
        const QString current = shown->url().toString();
        const bool wanted = expected.isEmpty() ? current.startsWith(QLatin1String("data:"))
                                               : current == expected;
        return wanted && shown->property("successfulDownloadUrl").toString() == current;
    };
    return shown && SignalWait::until(shown, &QQuickWebEngineView::loadingChanged, loaded, 30000);
}

QQuickItem *TestReviewWindowEmails::row(int index) const
{
    QQuickItem *list = m_review->item(QStringLiteral("emailList"));
    QQuickItem *item = nullptr;
    QMetaObject::invokeMethod(list, "itemAtIndex", Q_RETURN_ARG(QQuickItem *, item),
                              Q_ARG(int, index));
    return item;
}

bool TestReviewWindowEmails::clickRow(int index, Qt::MouseButton button) const
{
    QQuickItem *target = row(index);
    if (!target)
        return false;
    const QPointF place = target->mapToScene(QPointF(30, target->height() / 2));
    QTest::mouseClick(m_review->window(), button, Qt::NoModifier, place.toPoint());
    return true;
}

QQuickItem *TestReviewWindowEmails::menuItem(const QString &objectName) const
{
    QObject *menu = m_review->object(QStringLiteral("reviewFileMenu"));
    auto *content = menu ? menu->property("contentItem").value<QQuickItem *>() : nullptr;
    return findQuickItem(content, objectName);
}

// The window opens on the first tab, yet the first mail is current and both its views have
// loaded, and its source shows as typed, markup and all. The EMAILS tab then shows it as it
// is; the later cases work on that tab.
void TestReviewWindowEmails::firstMailLoadsWithoutAClick()
{
    QVERIFY(!m_review->item("emailTab")->isVisible());
    QCOMPARE(m_review->item("emailList")->property("count").toInt(), 7);
    QCOMPARE(m_review->item("emailList")->property("currentIndex").toInt(), int(First));
    QCOMPARE(findQuickItem(row(First), "emailItemText")->property("text").toString(),
             QStringLiteral("E-1-Mail.eml"));
    QVERIFY(waitForLoad(false, url(FirstPath, false)));
    QVERIFY(waitForLoad(true, url(FirstPath, true)));
    QVERIFY(url(FirstPath, true).endsWith("/Mail/E-1-Mail.html"));
    QCOMPARE(emailText(), sourceText(FirstPath));
    QCOMPARE(m_review->item("emailText")->property("textFormat").toInt(), int(Qt::PlainText));
    QCOMPARE(m_review->item("emailBar")->property("currentIndex").toInt(), 0);
    QVERIFY(m_review->click("emailsTabButton"));
    QTRY_VERIFY(m_review->item("emailTab")->isVisible());
    // Laid out inside the window, the last tab of the mail's views included.
    QQuickItem *html = m_review->item("emailHtmlTabButton");
    const QRectF window(QPointF(), m_review->window()->size());
    QTRY_VERIFY(
        window.contains(html->mapRectToScene(QRectF(0, 0, html->width(), html->height()))));
    QVERIFY(waitForSwappedFrames(m_review->window(), 2, 2000));
    QVERIFY(m_review->item("emailText")->isVisible());
    QCOMPARE(m_review->item("emailList")->property("currentIndex").toInt(), int(First));
    QCOMPARE(view(false)->url().toString(), url(FirstPath, false));
}

void TestReviewWindowEmails::anotherMailUpdatesTheViews_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("ownHtml");
    QTest::newRow("second") << int(Second) << SecondPath << true;
    // Only ".eml" written so names the HTML rendering: the message itself shows in both.
    QTest::newRow("extension in capitals") << int(Capitals) << CapitalsPath << false;
    QTest::newRow("back to the first") << int(First) << FirstPath << true;
}

// Chosen while the HTML tab is shown, a mail loads at once and the HTML tab stays.
void TestReviewWindowEmails::anotherMailUpdatesTheViews()
{
    QFETCH(int, index);
    QFETCH(QString, path);
    QFETCH(bool, ownHtml);
    QVERIFY(m_review->click("emailHtmlTabButton"));
    QTRY_COMPARE(m_review->item("emailBar")->property("currentIndex").toInt(), 2);
    QVERIFY(clickRow(index));
    QCOMPARE(m_review->item("emailList")->property("currentIndex").toInt(), index);
    QCOMPARE(url(path, true) == url(path, false), !ownHtml);
    QVERIFY(waitForLoad(true, url(path, true)));
    QVERIFY(waitForLoad(false, url(path, false)));
    QCOMPARE(m_review->item("emailBar")->property("currentIndex").toInt(), 2);
    QCOMPARE(emailText(), sourceText(path));
}

// A rendering that is not there is the engine's own failure, inside the acquisition: not the
// page of a refused mail, and nothing to save.
void TestReviewWindowEmails::missingRenderingShowsTheEngineError()
{
    QVERIFY(clickRow(WithoutHtml));
    QVERIFY(waitForLoad(false, url(WithoutHtmlPath, false)));
    QQuickWebEngineView *html = view(true);
    const QString expected = url(WithoutHtmlPath, true);
    QVERIFY(SignalWait::until(
        html, &QQuickWebEngineView::loadingChanged,
        [html, expected] { return !html->isLoading() && html->url().toString() == expected; },
        30000));
    QCOMPARE(html->property("successfulDownloadUrl").toString(), QString());
    QCOMPARE(emailText(), sourceText(WithoutHtmlPath));
}

void TestReviewWindowEmails::mailChosenDuringALoadShowsItself_data()
{
    QTest::addColumn<int>("second");
    QTest::newRow("refused") << int(ClimbingOut);
    QTest::newRow("a mail") << int(Capitals);
}

// The engine reports one load at a time: a mail chosen while the HTML view still loads the
// last one is shown all the same, and a refused one is said unavailable, in both views.
void TestReviewWindowEmails::mailChosenDuringALoadShowsItself()
{
    QFETCH(int, second);
    const QString path = second == ClimbingOut ? QString() : CapitalsPath;
    QVERIFY(clickRow(Long));
    QQuickWebEngineView *html = view(true);
    QVERIFY(SignalWait::until(html, &QQuickWebEngineView::loadProgressChanged,
                              [html] { return html->isLoading() && html->loadProgress() > 10; },
                              30000));
    QVERIFY(clickRow(second));
    QCOMPARE(m_review->item("emailList")->property("currentIndex").toInt(), second);
    for (const bool html : {false, true})
        QVERIFY2(waitForLoad(html, path.isEmpty() ? QString() : url(path, html)),
                 qPrintable(view(html)->url().toString()));
    QCOMPARE(emailText(), sourceText(second == ClimbingOut ? ClimbingPath : CapitalsPath));
}

// A right click makes the mail current and offers its stored message for download only.
void TestReviewWindowEmails::rightClickOffersOnlyDownload()
{
    const QString destination = m_outside.filePath(QStringLiteral("saved-second.eml"));
    m_script->savePaths << destination;
    QVERIFY(clickRow(Second, Qt::RightButton));
    QCOMPARE(m_review->item("emailList")->property("currentIndex").toInt(), int(Second));
    QObject *menu = m_review->object(QStringLiteral("reviewFileMenu"));
    QTRY_VERIFY(menu->property("opened").toBool());
    QCOMPARE(menu->property("sourcePath").toString(),
             m_review->fixture().acquisitionFolder() + SecondPath);
    QQuickItem *download = menuItem(QStringLiteral("reviewFileDownload"));
    QVERIFY(download && download->isEnabled());
    QCOMPARE(download->property("text").toString(), QStringLiteral("Download"));
    QVERIFY(!menuItem(QStringLiteral("reviewFileDownloadUnencrypted"))->isVisible());
    // The list lays its entries out after the menu has opened; till then it clips them.
    QTRY_VERIFY(menu->property("height").toReal()
                > menu->property("topPadding").toReal()
                      + menu->property("bottomPadding").toReal());
    const QPointF centre =
        download->mapToScene(QPointF(download->width() / 2, download->height() / 2));
    QTest::mouseClick(m_review->window(), Qt::LeftButton, Qt::NoModifier, centre.toPoint());
    QTRY_COMPARE(m_script->callsOf(Call::Save).size(), 1);
    QCOMPARE(readFile(destination), m_eml.value(SecondPath));
}

void TestReviewWindowEmails::savingTheShownMailSavesItsFile_data()
{
    QTest::addColumn<bool>("html");
    QTest::addColumn<QString>("saved"); // below the acquisition
    QTest::newRow("preview") << false << SecondPath;
    QTest::newRow("html") << true << QStringLiteral("/Mail/E-2-Mail.html");
}

// The engine's own save of a view is cancelled and the shown file saved instead; a save of
// the page shown for a refused mail, asked first, saves nothing.
void TestReviewWindowEmails::savingTheShownMailSavesItsFile()
{
    QFETCH(bool, html);
    QFETCH(QString, saved);
    const QString destination =
        m_outside.filePath(QStringLiteral("saved-%1").arg(QTest::currentDataTag()));
    m_script->savePaths << destination;
    QVERIFY(clickRow(ClimbingOut));
    QVERIFY(waitForLoad(html, QString()));
    view(html)->triggerWebAction(QQuickWebEngineView::SavePage);
    QVERIFY(clickRow(Second));
    QVERIFY(waitForLoad(html, url(SecondPath, html)));
    view(html)->triggerWebAction(QQuickWebEngineView::SavePage);
    QVERIFY(SignalWait::polling([this] { return !m_script->callsOf(Call::Save).isEmpty(); }, 30000,
                                20));
    QCOMPARE(m_script->callsOf(Call::Save).size(), 1);
    QCOMPARE(readFile(destination), readFile(m_review->fixture().acquisitionFolder() + saved));
}

void TestReviewWindowEmails::hostileMailsReachNothing_data()
{
    QTest::addColumn<int>("index");
    QTest::newRow("eml and html with every vector") << int(Hostile);
    QTest::newRow("stored path climbing out") << int(ClimbingOut);
}

// Each view of the mail is drawn and grabbed: nothing reached the trap or a canary, no
// canary or page script shows; the mail shown from outside is refused and said so.
void TestReviewWindowEmails::hostileMailsReachNothing()
{
    QFETCH(int, index);
    const bool inside = index == Hostile;
    QVERIFY(clickRow(index));
    for (const bool html : {false, true})
        QVERIFY(waitForLoad(html, inside ? url(HostilePath, html) : QString()));
    QCOMPARE(emailText(), sourceText(inside ? HostilePath : ClimbingPath));
    const QString folder = QStringLiteral(TEST_ARTIFACTS);
    const QStringList tabs{"emailSourceTabButton", "emailPreviewTabButton", "emailHtmlTabButton"};
    for (int tab = 0; tab < tabs.size(); ++tab) {
        QVERIFY(m_review->click(tabs.at(tab)));
        QTRY_COMPARE(m_review->item("emailBar")->property("currentIndex").toInt(), tab);
        // Drawn: the hostile page's block, or the dark page that says the mail is unavailable.
        const QColor drawn = inside ? HostileContent::PageColour : QColor(0x07, 0x14, 0x26);
        if (tab > 0) {
            QVERIFY(EngineTestSupport::waitForPaint(view(tab == 2), [drawn](const QImage &image) {
                return HostileContent::shows(image, drawn);
            }));
        }
        const QString name = QStringLiteral("emails-%1-%2")
                                 .arg(inside ? "hostile" : "climbing")
                                 .arg(tabs.at(tab).chopped(9).mid(5).toLower());
        QVERIFY(saveDrawnWindowGrab(m_review->window(), folder, name));
        const QImage grab(QDir(folder).filePath(name + ".png"));
        QVERIFY(!HostileContent::shows(grab, HostileContent::CanaryColour));
        QVERIFY(!HostileContent::shows(grab, HostileContent::ScriptColour));
        if (!inside)
            QVERIFY(!HostileContent::shows(grab, HostileContent::PageColour));
    }
    if (!inside)
        QVERIFY(view(false)->url().toString().startsWith("data:"));
    QVERIFY2(m_trap.connections() == 0, m_trap.received().join("\n---\n").constData());
    QCOMPARE(m_trap.datagrams(), 0);
    QCOMPARE(m_watcher.touched(), QStringList());
}

// Nothing the page did wrote into the acquisition.
void TestReviewWindowEmails::acquisitionIsUnchanged()
{
    QCOMPARE(folderDigests(m_review->fixture().acquisitionFolder()), m_before);
}

ENGINE_WIDGETS_TEST_MAIN(TestReviewWindowEmails)

#include "tst_reviewwindowemails.moc"
