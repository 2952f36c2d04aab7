/*
 * Drives the settings window of one long-lived application and compares what it shows with the
 * configuration object, the stored file, the audit log and the case list. A case starts with
 * open(), acts through click() and typeInto(), and ends with closeWindow(), which counts as done
 * only when the window object is gone. The application, the release server and the configuration
 * are shared, so cleanup() has to bring the window, the updater, the case file operation and the
 * data folder back to their starting state before the next case. Which of two known cases is
 * listed tells which data folder is loaded.
 */
#include "casedatafolder.h"
#include "blockchainservice.h"
#include "casemanagerharness.h"
#include "casemanagerpagedriver.h"
#include "filedialoganswer.h"
#include "localhttpserver.h"
#include "logcapture.h"
#include "auditrecords.h"
#include "quickitemsearch.h"
#include "recordingxdgopen.h"
#include "testfiles.h"
#include "toolreleaseserver.h"
#include "toolruntimefixture.h"
#include "videomodulesetup.h"
#include "xvfbtestmain.h"

#include "cases/casefiles/casefilesmodel.h"
#include "controller/quilloncontroller.h"
#include "database/case.h"
#include "foundation/systemvars.h"
#include "platform/settings/configuration.h"
#include "platform/settings/configurationfile.h"
#include "timestamping/timestamprequestoptions.h"
#include "cases/tables/tableviewmodel.h"
#include "video/ytdlpupdater.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QQmlContext>
#include <QQmlExpression>
#include <QQuickItem>
#include <QQuickWindow>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

// This case lives only in folders a test switches to, the held one only in the harness's own
// folder. A row for one and none for the other therefore proves which storage the list came from.
const QString OtherCase = QStringLiteral("C-20250102-100000000UTC");
const QString HeldCase = QStringLiteral("C-20250103-100000000UTC");

// Reads the file anew at each call, so a comparison with it proves what was written and not what
// the configuration object holds in memory. A missing level gives an empty object, and a missing
// key then reads as an empty string.
QJsonObject storedGeneral()
{
    const QJsonObject root = QJsonDocument::fromJson(readFile(ConfigurationFile::userPath())).object();
    return root.value("configuration").toObject().value("general").toObject();
}

// The open list's row showing the text; null when none shows.
QQuickItem *option(QObject *list, const QString &text)
{
    // A null list leaves a single null entry in the queue; the loop skips it and the function
    // returns null, so callers can retry until the list exists.
    auto *content = list ? list->property("contentItem").value<QQuickItem *>() : nullptr;
    // The search goes breadth first through the visual children, because a row is an item inside
    // the content item and not necessarily its QObject child.
    QList<QQuickItem *> pending{content};
    while (!pending.isEmpty()) {
        QQuickItem *next = pending.takeFirst();
        if (!next)
            continue;
        // A row must be visible as well as match, since a click on a hidden one would not reach
        // it.
        if (next->property("optionText").toString() == text && next->isVisible())
            return next;
        pending << next->childItems();
    }
    return nullptr;
}

// The storage reloads the controller was asked for while the log was captured.
int reloadsOf(const LogCapture &log)
{
    // Counts only what this capture has seen, so a capture made after the window opened leaves out
    // the reloads of earlier cases.
    return int(auditRecords(log.messages(), "manager_command", "LoadDataFolder").size());
}

} // namespace

// The settings window over the real controller and settings object, opened
// from the real main window as its side bar opens it, on a display of the
// test's own, used with the pointer and the keys: the frame and its tabs,
// the General tab's settings read back from "config.json", the folder dialog
// answered, a recording opener first on PATH and, with the online services
// on, the video downloader module against release sites of the test's own. One controller for all cases: it
// holds the splash for eight seconds.
class TestAppSettings : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this once before the first case, and cleanup() after every case and after
    // every row of a case with data. If this fails, no case runs.
    void initTestCase();
    void cleanup();

    // A slot ending in _data fills the table for the case of the same name, which then runs once
    // per row.
    void sizeFollowsOverlay_data();
    void sizeFollowsOverlay();
    void opensOnGeneralAndOnlyCloseCloses();
    void closeStoresReportDrafts_data();
    void closeStoresReportDrafts();
    void dataFolderAppliedWhenEditingEnds_data();
    void dataFolderAppliedWhenEditingEnds();
    void dataFolderRefusedUnlessFullPath_data();
    void dataFolderRefusedUnlessFullPath();
    void changeThroughDialogStoresOnce();
    void openCreatesAndOpensFolder();
    void reloadRefusedWhileCaseFileOperationRuns();
    void unopenedCaseFoldersNamed();
    void languageShownAndPicked_data();
    void languageShownAndPicked();
    void timeZoneExampleTicksAndFollowsPick();
    void evidenceCommentsBothWays();
    void timestampAuthorityStoredAndApplied();
    void moduleCheckAndUpdate();

private:
    // These four read through the harness, so they can be used only after initTestCase() has made
    // and started it.
    QQuickWindow *window() const { return m_harness->mainWindow(); }
    QuillonController *controller() const { return m_harness->controller(); }
    Configuration *configuration() const { return m_harness->configuration(); }
    YtDlpUpdater *updater() const { return controller()->findChild<YtDlpUpdater *>(); }
    // Opens the window as the side bar does; false when it did not open.
    bool open();
    // Looks the item up at each call. Pages are made anew with each opening, so a pointer kept
    // from an earlier opening must not be used again.
    QQuickItem *item(const QString &name) const { return m_page->item(name); }
    bool click(const QString &name) const;
    bool closeWindow() const;
    // Puts the text into the field as typed, after Ctrl+A.
    bool typeInto(const QString &field, const QString &text) const;
    bool typeDataFolder(const QString &text) const { return typeInto("settingsDataFolder", text); }
    // The item is used without a null check, so it has to exist: call this only while the window
    // is open.
    QString text(const QString &name) const { return item(name)->property("text").toString(); }
    bool grab(const QString &name) const { return m_page->grab(name); }
    // A case file addition held by a blockchain service that never answers.
    bool holdCaseFileOperation();

    // Members are destroyed in reverse order: the page driver goes before the harness it refers
    // to, and the harness before the release server and the settings folder its application uses.
    // Keep that order when adding a member.
    std::unique_ptr<RecordingXdgOpen> m_opener;
    QTemporaryDir m_settingsFolder;
    std::unique_ptr<ToolReleaseServer> m_releases;
    std::unique_ptr<CaseManagerHarness> m_harness;
    std::unique_ptr<CaseManagerPageDriver> m_page;
    std::unique_ptr<CaseDataFolder> m_other;
    std::unique_ptr<LocalHttpServer> m_chain;
    QTemporaryDir m_work;
    // Not owned. It turns null by itself when the window object is destroyed, and closeWindow()
    // and cleanup() wait for that.
    QPointer<QObject> m_settings;
};

// The order matters: the opener, the settings folder, the release server and the content address
// are in place before the harness is made, and the held case and the older module before it
// starts. The application then meets all of them at its first look.
void TestAppSettings::initTestCase()
{
    // Before anything opens a folder: Qt keeps the opener it found first.
    m_opener = std::make_unique<RecordingXdgOpen>();
    QVERIFY(m_opener->isValid());
    // The video module's settings go to a folder of this test, and the release is published before
    // start, so the first check already finds something newer.
    ToolReleaseServer::useSettingsFolder(m_settingsFolder.path());
    m_releases = std::make_unique<ToolReleaseServer>();
    QVERIFY(m_releases->start());
    m_releases->publish(ToolRuntimeFixture::videoRelease(true));
    // Online, the content service is a port that refuses: no request leaves.
    SystemVars::GetInstance()->content =
        QStringLiteral("https://127.0.0.1:%1/").arg(LocalHttpServer::unusedPort());
    // Online is what brings in the video module's part of the window.
    CaseManagerHarness::Options options;
    options.root = {{"online", true}, {"update.from.cloud", false}};
    m_harness = std::make_unique<CaseManagerHarness>(options);
    QVERIFY(m_harness->prepare());
    // Added between prepare() and start(), so that the first load of the storage already lists it;
    // cleanup() later uses its row as the sign that this folder is loaded again.
    QVERIFY(m_harness->folder()->addCase({HeldCase, "EXT-HELD", "Open", "held", {}}));
    installOlderVideoModule();
    QVERIFY(m_harness->start());
    QVERIFY(configuration()->deployment().online);
    QVERIFY(window());
    // Pointer and key events need a window that is really on the display, so nothing is driven
    // before it is exposed.
    QTRY_VERIFY(window()->isExposed());
    m_page = std::make_unique<CaseManagerPageDriver>(*m_harness);
    m_other = std::make_unique<CaseDataFolder>();
    QVERIFY(m_other->addCase({OtherCase, "EXT-OTHER", "Open", "other", {}}));
}

// Runs after failed cases too, so it assumes nothing about how far the case came. Each step waits
// for the state that the next one needs.
void TestAppSettings::cleanup()
{
    // Still open only when a case left the window so, for example after a failed check or when its
    // last checks were made in the open window.
    if (m_settings && m_settings->property("opened").toBool())
        QVERIFY(closeWindow());
    QTRY_VERIFY(!m_settings);
    // An opening starts a module check. One still running here would keep the next opening from
    // starting its own and would upset the counted requests.
    QTRY_VERIFY(!updater()->busy());
    QTRY_COMPARE(window()->property("modalPopupCount").toInt(), 0);
    // Dropping the server ends the request it was holding, which lets the held case file operation
    // finish. Waiting for the operation first would run into the timeout.
    m_chain.reset();
    QTRY_VERIFY(!controller()->caseFiles()->busy());
    // Comes after the operation has ended, because a reload is refused while one runs. The setter
    // only stores the folder; updateStorage() makes the application load it.
    if (configuration()->dataFolder() != m_harness->dataFolder()) {
        configuration()->setDataFolder(m_harness->dataFolder());
        controller()->updateStorage();
    }
    // The reload ends some time after the call, and the next case may select this row at once.
    QTRY_VERIFY(m_page->caseRow(HeldCase) >= 0);
}

// Asks the main window for its settings, finds the popup and waits for the General page, so a
// caller can use the page's items right after true. The popup is kept in m_settings for the other
// helpers and for cleanup().
bool TestAppSettings::open()
{
    QMetaObject::invokeMethod(window(), "settings");
    m_settings = m_page->popup("appSettings");
    return m_settings && QTest::qWaitFor([this] { return item("settingsGeneralPage"); });
}

// A missing or hidden item gives false instead of a click on whatever lies at its place, so the
// caller's check names the failing step.
bool TestAppSettings::click(const QString &name) const
{
    QQuickItem *target = item(name);
    return target && target->isVisible() && m_page->click(target);
}

// Waits for the object to be destroyed and not just for the popup to look closed. Only then does a
// new opening start with fresh pages. The pointer changes by itself, so the method can be const.
bool TestAppSettings::closeWindow() const
{
    return click("settingsClose") && QTest::qWaitFor([this] { return !m_settings; });
}

// The click gives the field the focus, and the final comparison catches lost keys. Editing is not
// ended here: the caller decides whether Enter, Tab or closing does that.
bool TestAppSettings::typeInto(const QString &field, const QString &text) const
{
    if (!click(field))
        return false;
    QTest::keyClick(window(), Qt::Key_A, Qt::ControlModifier);
    // A separate delete is needed for an empty text: with nothing to type, the selected old text
    // would otherwise stay.
    QTest::keyClick(window(), Qt::Key_Delete);
    m_page->type(text);
    return item(field)->property("text").toString() == text;
}

// Starts adding a file and returns once the request has reached the server, so the operation is
// surely under way and stays so. The server is a member because it has to outlive this call;
// cleanup() drops it to release the operation.
bool TestAppSettings::holdCaseFileOperation()
{
    m_chain = serveBlockchainService({200, {}, {}, -1});
    if (!m_chain)
        return false;
    if (!m_page->select(HeldCase))
        return false;
    const QString source = m_work.filePath("held.txt");
    if (!putFile(source, "held")
        || !controller()->caseFiles()->addFile(QUrl::fromLocalFile(source), QString(), false))
        return false;
    return QTest::qWaitFor([this] { return !m_chain->requests().isEmpty(); })
           && controller()->caseFiles()->busy();
}

// From 800 x 600 on, the frame leaves 90 in width and 65 in height: 800 - 90 = 710 and 600 - 65 =
// 535, with half of 65 rounded up to a top of 33. Below that it leaves 12 on each side: 799 - 24 =
// 775. At 23 x 23 that would be -1, which has to become 0.
void TestAppSettings::sizeFollowsOverlay_data()
{
    QTest::addColumn<QSize>("overlay");
    QTest::addColumn<QRect>("frame");
    QTest::newRow("799 x 599") << QSize(799, 599) << QRect(12, 12, 775, 575);
    QTest::newRow("800 x 600") << QSize(800, 600) << QRect(45, 33, 710, 535);
    QTest::newRow("23 x 23") << QSize(23, 23) << QRect(12, 12, 0, 0);
    QTest::newRow("1280 x 700") << QSize(1280, 700) << QRect(45, 33, 1190, 635);
}

// W and H are the size of the popup's parent, the overlay in the window; a
// parent item of that size stands in for overlays smaller than the window.
void TestAppSettings::sizeFollowsOverlay()
{
    QFETCH(QSize, overlay);
    QFETCH(QRect, frame);
    QVERIFY(open());
    QQuickItem *shownOver = m_settings->property("parent").value<QQuickItem *>();
    QCOMPARE(shownOver->size(), QSizeF(window()->size()));
    QQuickItem stand(shownOver);
    stand.setSize(overlay);
    m_settings->setProperty("parent", QVariant::fromValue(&stand));
    // Read without waiting: position and size are bound to the parent and follow it at once.
    const QRect shown(m_settings->property("x").toInt(), m_settings->property("y").toInt(),
                      m_settings->property("width").toInt(),
                      m_settings->property("height").toInt());
    QCOMPARE(shown, frame);
    // The popup gets its real parent back before the local item is destroyed and before CLOSE has
    // to be clicked where it is drawn.
    m_settings->setProperty("parent", QVariant::fromValue(shownOver));
    QVERIFY(closeWindow());
}

// Goes through the four tabs and tries to leave the window by Escape and by a click beside it on
// each, then checks that a new opening forgets the last tab.
void TestAppSettings::opensOnGeneralAndOnlyCloseCloses()
{
    const QStringList tabs{"settingsGeneralTab", "settingsReportTab", "settingsExpanderTab",
                           "settingsProxyTab"};
    const QStringList pages{"settingsGeneralPage", "settingsReportPage", "settingsExpanderPage",
                            "settingsProxyPage"};
    QVERIFY(open());
    QCOMPARE(window()->property("modalPopupCount").toInt(), 1);
    QCOMPARE(text("settingsTitle"), QString("SETTINGS"));
    QStringList texts;
    for (const QString &tab : tabs)
        texts << text(tab);
    QCOMPARE(texts, QStringList({"General", "Report", "Expander", "Proxy"}));
    QVERIFY(item("settingsGeneralTab")->property("checked").toBool());
    QVERIFY(item("settingsGeneralPage")->isVisible());
    QVERIFY(grab("settings-general"));
    // Held by a guarded pointer to prove later that closing destroys the pages; a second opening
    // could otherwise show old state.
    QPointer<QQuickItem> firstGeneral = item("settingsGeneralPage");
    // Runs from Proxy down to General. General is checked at the start, so beginning with it would
    // leave the first click without any change to see.
    for (int index = tabs.size() - 1; index >= 0; --index) {
        QVERIFY(click(tabs.at(index)));
        for (int tab = 0; tab < tabs.size(); ++tab) {
            QCOMPARE(item(tabs.at(tab))->property("checked").toBool(), tab == index);
            QCOMPARE(item(pages.at(tab))->isVisible(), tab == index);
        }
        // The report page renders only while shown in the open window.
        QCOMPARE(item("settingsReportPage")->property("active").toBool(), index == 1);
        QVERIFY(item("settingsReportPage")->property("sessionOpen").toBool());
        QVERIFY(grab("settings-tab-" + QString::number(index)));
        if (index == 3)
            QVERIFY(item("proxyManagerAdd")->isVisible());
        QTest::keyClick(window(), Qt::Key_Escape);
        // The point (3, 3) is outside the frame for any overlay, as the frame starts at least 12
        // from the edge.
        QTest::mouseClick(window(), Qt::LeftButton, Qt::NoModifier, QPoint(3, 3));
        QVERIFY(m_settings->property("opened").toBool());
    }
    // Closes on another tab than General, so that General being checked after the next opening
    // means a reset and not a leftover.
    QVERIFY(click("settingsReportTab"));
    QVERIFY(closeWindow());
    QTRY_VERIFY(!firstGeneral);
    QCOMPARE(window()->property("modalPopupCount").toInt(), 0);
    QVERIFY(open());
    QVERIFY(item("settingsGeneralTab")->property("checked").toBool());
    QVERIFY(item("settingsGeneralPage")->isVisible());
    QVERIFY(!item("settingsReportPage")->isVisible());
}

void TestAppSettings::closeStoresReportDrafts_data()
{
    QTest::addColumn<QString>("tab");
    QTest::newRow("General") << "settingsGeneralTab";
    QTest::newRow("Report") << "settingsReportTab";
    QTest::newRow("Expander") << "settingsExpanderTab";
    QTest::newRow("Proxy") << "settingsProxyTab";
}

// Edits the report's title behind the tab under test, shows that the edit is not stored yet, and
// expects closing alone to store it.
void TestAppSettings::closeStoresReportDrafts()
{
    QFETCH(QString, tab);
    QVERIFY(open());
    // The tab's name makes the title different in each row. With one title for all, the check
    // before closing would fail from the second row on, as the first had stored it.
    const QString title = "Title closed on " + tab;
    // Functions written in QML take their arguments as QVariant, hence the wrapped number and
    // texts.
    QVERIFY(QMetaObject::invokeMethod(item("settingsReportPage"), "editKind",
                                      Q_ARG(QVariant, 1), Q_ARG(QVariant, "title"),
                                      Q_ARG(QVariant, title)));
    QVERIFY(storedGeneral().value("evidenceReportCustomization").toObject().value("title")
            != title);
    QVERIFY(click(tab));
    QVERIFY(closeWindow());
    QCOMPARE(storedGeneral().value("evidenceReportCustomization").toObject().value("title"),
             QJsonValue(title));
}

void TestAppSettings::dataFolderAppliedWhenEditingEnds_data()
{
    QTest::addColumn<QString>("ending");
    QTest::newRow("Enter") << "enter";
    QTest::newRow("focus leaving") << "tab";
    QTest::newRow("CLOSE") << "close";
}

// Each typed prefix stored would open a storage there, making its folders.
void TestAppSettings::dataFolderAppliedWhenEditingEnds()
{
    QFETCH(QString, ending);
    const QString target = m_other->root();
    QVERIFY(open());
    // The spy counts stores and the log counts reloads. Both start after opening, so a store or
    // reload made by opening would not be told apart here.
    QSignalSpy stored(configuration(), &Configuration::dataFolderChanged);
    LogCapture log;
    const auto reloads = [&log] { return reloadsOf(log); };
    QVERIFY(typeDataFolder(target));
    QCOMPARE(stored.size(), 0);
    QVERIFY(grab("settings-data-folder-typed"));
    if (ending == "enter")
        QTest::keyClick(window(), Qt::Key_Return);
    else if (ending == "tab")
        QTest::keyClick(window(), Qt::Key_Tab);
    else
        QVERIFY(closeWindow());
    // The reload is the last effect to arrive; after it the single store, the file and the list
    // can be compared.
    QTRY_COMPARE(reloads(), 1);
    QCOMPARE(stored.size(), 1);
    QCOMPARE(configuration()->dataFolder(), target);
    QCOMPARE(storedGeneral().value("datafolder").toString(), target);
    QCOMPARE(m_page->caseRow(HeldCase), -1);
    QVERIFY(m_page->caseRow(OtherCase) >= 0);
    // Looks for folders made from a half-typed path. With a target of /tmp/ab/c, the prefix /tmp/a
    // must not exist, while /tmp/ab is skipped as a real parent of the target and /tmp/ for its
    // closing slash.
    for (int length = 1; length < target.size(); ++length) {
        const QString prefix = target.left(length);
        if (!prefix.endsWith('/') && !target.startsWith(prefix + "/"))
            QVERIFY2(!QFileInfo::exists(prefix), qPrintable(prefix));
    }
    // In the CLOSE row the window is already gone, so only the other two rows can end the editing
    // again.
    if (m_settings) {
        // The same text again stores and reloads nothing.
        QTest::keyClick(window(), Qt::Key_Return);
        QVERIFY(closeWindow());
        QCOMPARE(stored.size(), 1);
        QCOMPARE(reloads(), 1);
    }
}

void TestAppSettings::dataFolderRefusedUnlessFullPath_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("note");
    const QString relative =
        QStringLiteral("Not a full path: it would be read from the folder the program was started in");
    QTest::newRow("emptied") << "" << "Enter the full path of a folder";
    QTest::newRow("relative") << "cases/2026" << relative;
    QTest::newRow("home shorthand") << "~/cases" << relative;
}

// A storage opened on such a text would make its folders below the working
// folder: the text stays in its field with its note, nothing is stored,
// reloaded or made.
void TestAppSettings::dataFolderRefusedUnlessFullPath()
{
    QFETCH(QString, typed);
    QFETCH(QString, note);
    // An empty folder becomes the working folder, so anything made from a relative text would show
    // up in it; "~/cases" would leave a folder named "~".
    QTemporaryDir working;
    const QString before = QDir::currentPath();
    QVERIFY(QDir::setCurrent(working.path()));
    // Restores the working folder even when a check returns early. Declared after the temporary
    // folder, it runs first, so the process has left that folder before it is removed.
    const auto restore = qScopeGuard([&before] { QDir::setCurrent(before); });
    const QString configured = configuration()->dataFolder();
    QVERIFY(open());
    QSignalSpy stored(configuration(), &Configuration::dataFolderChanged);
    LogCapture log;
    QVERIFY(typeDataFolder(typed));
    QVERIFY(item("settingsDataFolderNote"));
    QCOMPARE(text("settingsDataFolderNote"), note);
    QTest::keyClick(window(), Qt::Key_Return);
    QVERIFY(grab("settings-data-folder-refused-" + QString(QTest::currentDataTag()).replace(' ', '-')));
    QCOMPARE(text("settingsDataFolder"), typed);
    // Closing ends the editing a second time, after Enter, and must refuse the text as well.
    QVERIFY(closeWindow());
    QCOMPARE(stored.size(), 0);
    QCOMPARE(reloadsOf(log), 0);
    QCOMPARE(configuration()->dataFolder(), configured);
    QCOMPARE(storedGeneral().value("datafolder").toString(), configured);
    // Hidden entries are listed too, so that a folder with a leading dot would not go unnoticed.
    QCOMPARE(QDir(working.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
             QStringList());
    QVERIFY(m_page->caseRow(HeldCase) >= 0);
    // The refused text lasts only as long as its window: a new opening shows the configured folder
    // without a note.
    QVERIFY(open());
    QCOMPARE(text("settingsDataFolder"), configured);
    QCOMPARE(text("settingsDataFolderNote"), QString());
}

void TestAppSettings::changeThroughDialogStoresOnce()
{
    QVERIFY(open());
    QSignalSpy stored(configuration(), &Configuration::dataFolderChanged);
    LogCapture log;
    const auto reloads = [&log] { return reloadsOf(log); };
    {
        // The null text stands for a cancelled dialog. The block ends this answer before the next
        // one is made, so that only one of them is there for each dialog.
        FileDialogAnswer cancelled{QString()};
        QVERIFY(click("settingsChangeDataFolder"));
        QTRY_VERIFY(cancelled.answered());
    }
    QCOMPARE(stored.size(), 0);
    // The answer has to be ready before the click that opens the dialog; its callback takes the
    // picture while the dialog shows.
    FileDialogAnswer answer(m_other->root(), [this](QFileDialog *) {
        grab("settings-data-folder-dialog");
    });
    QVERIFY(click("settingsChangeDataFolder"));
    QTRY_VERIFY(answer.answered());
    QTRY_COMPARE(reloads(), 1);
    QCOMPARE(text("settingsDataFolder"), m_other->root());
    QVERIFY(grab("settings-data-folder-changed"));
    // Closing ends editing in a field that already holds the chosen folder, and that must not
    // store or reload again.
    QVERIFY(closeWindow());
    QCOMPARE(stored.size(), 1);
    QCOMPARE(reloads(), 1);
    QCOMPARE(storedGeneral().value("datafolder").toString(), m_other->root());
}

void TestAppSettings::openCreatesAndOpensFolder()
{
    const QString fresh = m_work.filePath("opened/cases");
    configuration()->setDataFolder(fresh);
    controller()->updateStorage();
    // The held case leaving the list shows that the new storage is loaded. Only then is the folder
    // removed, or the loading could make it again and hide whether the button does.
    QTRY_VERIFY(m_page->caseRow(HeldCase) < 0);
    QVERIFY(QDir(fresh).removeRecursively());
    QVERIFY(open());
    // The opener records calls over all cases, so the wait is for one more than there were.
    const int before = m_opener->calls().size();
    QVERIFY(click("settingsOpenDataFolder"));
    QVERIFY(m_opener->waitForCalls(before + 1));
    QVERIFY(QFileInfo(fresh).isDir());
    // The opener's first argument is a URL, hence the way back to a local path. A call without
    // arguments gives an empty text and fails here.
    QCOMPARE(QUrl(m_opener->calls().constLast().value(0)).toLocalFile(), fresh);
    QVERIFY(closeWindow());
}

// The folder is stored before the reload is refused; the list stays.
void TestAppSettings::reloadRefusedWhileCaseFileOperationRuns()
{
    QVERIFY(holdCaseFileOperation());
    QVERIFY(open());
    QVERIFY(typeDataFolder(m_other->root()));
    QTest::keyClick(window(), Qt::Key_Return);
    QObject *message = nullptr;
    // The assignment inside the check keeps the popup of the successful try for the lines below.
    QTRY_VERIFY((message = m_page->popup("messagePopup")));
    QCOMPARE(message->property("errorTitle").toString(), QString("PLEASE WAIT"));
    QCOMPARE(storedGeneral().value("datafolder").toString(), m_other->root());
    QVERIFY(m_page->caseRow(HeldCase) >= 0);
    QVERIFY(grab("settings-data-folder-please-wait"));
    QVERIFY(m_page->click(CaseManagerPageDriver::popupButton(message, "OK")));
    QTRY_VERIFY(!m_page->popup("messagePopup"));
    QVERIFY(closeWindow());
    // The refused reload is not made up for later: after closing, the list still shows the old
    // folder although the new one is stored.
    QCOMPARE(m_page->caseRow(OtherCase), -1);
}

// A case folder the storage cannot open is never silently missing from the
// list: the reload names it with why.
void TestAppSettings::unopenedCaseFoldersNamed()
{
    const QString nested = QStringLiteral("C-20250104-100000000UTC");
    CaseDataFolder folder;
    QVERIFY(folder.addCase({nested, "EXT-NESTED", "Open", "nested", {}}));
    // One level too deep, the case is found but cannot be opened; the other case stays in its
    // proper place to show that one bad folder does not stop the rest from loading.
    QVERIFY(folder.moveBelow(nested, "archive/2025"));
    QVERIFY(folder.addCase({OtherCase, "EXT-OTHER", "Open", "other", {}}));
    QVERIFY(open());
    QVERIFY(typeDataFolder(folder.root()));
    QTest::keyClick(window(), Qt::Key_Return);
    QObject *message = nullptr;
    QTRY_VERIFY((message = m_page->popup("messagePopup")));
    QCOMPARE(message->property("errorTitle").toString(), QString("WARNING"));
    // The whole text is compared: the folder's path below the user folder, the reason, and where
    // to move it.
    QCOMPARE(message->property("errorDescription").toString(),
             "These case folders cannot be opened:\narchive/2025/" + nested
                 + ": below another folder; a case opens only directly in "
                 + folder.userFolder() + ". Move the folder there to open it.");
    QVERIFY(grab("settings-data-folder-unopened-case"));
    QVERIFY(m_page->click(CaseManagerPageDriver::popupButton(message, "OK")));
    QTRY_VERIFY(!m_page->popup("messagePopup"));
    QVERIFY(closeWindow());
    QVERIFY(m_page->caseRow(OtherCase) >= 0);
    QCOMPARE(m_page->caseRow(nested), -1);
}

void TestAppSettings::languageShownAndPicked_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("shown");
    QTest::newRow("German") << "de" << "German";
    // A stored language that the list does not offer is shown as English, yet stays in the file
    // until the user picks one.
    QTest::newRow("no entry") << "zh" << "English";
    QTest::newRow("English") << "en" << "English";
}

// Opening writes nothing; a pick writes its id; a restart applies it.
void TestAppSettings::languageShownAndPicked()
{
    QFETCH(QString, stored);
    QFETCH(QString, shown);
    configuration()->setLanguage(stored);
    // Taken after the setter has written, so that any difference later comes from opening the
    // window.
    const QByteArray before = readFile(ConfigurationFile::userPath());
    QVERIFY(open());
    QCOMPARE(item("settingsLanguage")->property("currentText").toString(), shown);
    QCOMPARE(text("settingsRestartRequired"), QString("Restart required"));
    QVERIFY(item("settingsRestartRequired")->isVisible());
    QCOMPARE(readFile(ConfigurationFile::userPath()), before);
    QVERIFY(click("settingsLanguage"));
    QObject *list = item("settingsLanguage")->property("popup").value<QObject *>();
    QTRY_VERIFY(list->property("opened").toBool());
    QVERIFY(grab("settings-language-" + stored));
    QQuickItem *italian = nullptr;
    // Tried repeatedly, as the rows may be made only after the list has opened.
    QTRY_VERIFY((italian = option(list, "Italian")));
    QVERIFY(m_page->click(italian));
    QTRY_COMPARE(storedGeneral().value("language").toString(), QString("it"));
    QCOMPARE(configuration()->language(), QString("it"));
    QCOMPARE(item("settingsLanguage")->property("currentText").toString(), QString("Italian"));
    QVERIFY(closeWindow());
    // The configuration is shared by all cases, so the language goes back to English.
    configuration()->setLanguage("en");
}

void TestAppSettings::timeZoneExampleTicksAndFollowsPick()
{
    configuration()->setDisplayTimeZone("UTC");
    QVERIFY(open());
    // The example has to appear within a second of opening, and then to change by itself, which
    // proves that the timer runs.
    QTRY_VERIFY_WITH_TIMEOUT(text("settingsTimeZoneExample").startsWith("Example: "), 1000);
    const QString first = text("settingsTimeZoneExample");
    QTRY_VERIFY(text("settingsTimeZoneExample") != first);
    QVERIFY(grab("settings-time-zone-utc"));
    // A pick refreshes at once: the last zone of the list, 14 hours ahead.
    QQuickItem *chooser = item("settingsTimeZone");
    const QVariantList zones = chooser->property("model").toList();
    QVERIFY(click("settingsTimeZone"));
    QObject *list = chooser->property("popup").value<QObject *>();
    QTRY_VERIFY(list->property("opened").toBool());
    QTest::keyClick(window(), Qt::Key_End);
    QTest::keyClick(window(), Qt::Key_Return);
    // Up to the hour, before the next tick could have come.
    const QString picked = text("settingsTimeZoneExample");
    const QString now = configuration()->formatDisplayTime(QDateTime::currentDateTime());
    // Cutting six characters, as in ":07:42", leaves out minutes and seconds, which may move on
    // between the two readings. Both sides are cut to the same length.
    QCOMPARE(picked.left(picked.size() - 6), ("Example: " + now).left(picked.size() - 6));
    QCOMPARE(configuration()->displayTimeZone(), zones.constLast().toMap().value("id").toString());
    // The list is ordered by offset up to 14 * 3600 = 50400 seconds, so the End key reaches a zone
    // whose hour differs from UTC and the pick is visible in the example.
    QCOMPARE(zones.constLast().toMap().value("offsetSeconds").toInt(), 14 * 3600);
    QTRY_VERIFY(!list->property("opened").toBool());
    QVERIFY(grab("settings-time-zone-picked"));
    // Leaving the General tab must stop the timer, since nobody sees the example then.
    QVERIFY(click("settingsReportTab"));
    QVERIFY(!item("settingsGeneralPage")->findChild<QObject *>("settingsExampleTimer")
                 ->property("running").toBool());
    QVERIFY(closeWindow());
    configuration()->setDisplayTimeZone("UTC");
}

// Checks the box against the setting in both directions. Nothing waits here, so a click has to
// reach the object and the file at once, and a setter has to reach the box at once.
void TestAppSettings::evidenceCommentsBothWays()
{
    configuration()->setAsk4Comment(true);
    QVERIFY(open());
    QQuickItem *box = item("settingsAskForComments");
    QVERIFY(box->property("checked").toBool());
    QVERIFY(click("settingsAskForComments"));
    QVERIFY(!configuration()->ask4Comment());
    QCOMPARE(storedGeneral().value("ask4comment"), QJsonValue(false));
    QVERIFY(grab("settings-comments-off"));
    QVERIFY(click("settingsAskForComments"));
    QCOMPARE(storedGeneral().value("ask4comment"), QJsonValue(true));
    // The clicks before this must not have cut the box loose from the setting; it still has to
    // follow changes made elsewhere.
    configuration()->setAsk4Comment(false);
    QVERIFY(!box->property("checked").toBool());
    configuration()->setAsk4Comment(true);
    QVERIFY(box->property("checked").toBool());
    QVERIFY(closeWindow());
}

// The button's text and state in each state of the updater, the check of
// every opening (none while one runs) and the update to the newest fixture.
// The authority both programs time-stamp with: typed into the General tab,
// kept in config.json, in force for this process's next request, shown again
// at the next opening; a text that names none stays in its field, refused.
void TestAppSettings::timestampAuthorityStoredAndApplied()
{
    const QString authority = QStringLiteral("http://127.0.0.1:%1/tsr")
                                  .arg(LocalHttpServer::unusedPort());
    // The space in the name checks that such a path comes through typing, storing and reading
    // unchanged. The file's content is only a first line, as the field asks for a file that
    // exists.
    const QString caFile = m_work.filePath("authority ca.pem");
    QVERIFY(putFile(caFile, "-----BEGIN CERTIFICATE-----\n"));
    QVERIFY(open());
    QCOMPARE(text("settingsTimestampAuthority"), QString());
    QSignalSpy changed(configuration(), &Configuration::timestampAuthorityChanged);

    QVERIFY(typeInto("settingsTimestampAuthority", "ftp://127.0.0.1/tsr"));
    QTest::keyClick(window(), Qt::Key_Return);
    QCOMPARE(text("settingsTimestampAuthorityNote"), QString("Not an http or https address"));
    QVERIFY(typeInto("settingsTimestampCaFile", m_work.filePath("missing.pem")));
    QCOMPARE(text("settingsTimestampCaFileNote"), QString("File not found"));
    QVERIFY(grab("settings-timestamp-authority-refused"));
    // Ends the editing of the second refused field; the count below therefore covers both.
    QTest::keyClick(window(), Qt::Key_Tab);
    QCOMPARE(changed.size(), 0);
    // Either form means that no authority is stored: the key is absent, or it is there with an
    // empty text.
    QVERIFY(!storedGeneral().contains("timestampAuthorityUrl")
            || storedGeneral().value("timestampAuthorityUrl").toString().isEmpty());

    QVERIFY(typeInto("settingsTimestampAuthority", authority));
    QTest::keyClick(window(), Qt::Key_Tab);
    QVERIFY(typeInto("settingsTimestampCaFile", caFile));
    QCOMPARE(text("settingsTimestampAuthorityNote"), QString());
    QCOMPARE(text("settingsTimestampCaFileNote"), QString());
    QVERIFY(grab("settings-timestamp-authority"));
    // The authority was applied by Tab, but the certificate file's editing is ended only by
    // closing, so this covers both ways.
    QVERIFY(closeWindow());
    QCOMPARE(storedGeneral().value("timestampAuthorityUrl").toString(), authority);
    QCOMPARE(storedGeneral().value("timestampAuthorityCaFile").toString(), caFile);
    // Each check makes new options, so they show what a request made from now on would use,
    // without a restart.
    QCOMPARE(TimestampRequestOptions().url, QUrl(authority));
    QCOMPARE(TimestampRequestOptions().caFile, caFile);

    QVERIFY(open());
    QCOMPARE(text("settingsTimestampAuthority"), authority);
    QCOMPARE(text("settingsTimestampCaFile"), caFile);
    // Emptied: no authority, nothing is sent.
    QVERIFY(typeInto("settingsTimestampAuthority", QString()));
    QTest::keyClick(window(), Qt::Key_Return);
    QVERIFY(typeInto("settingsTimestampCaFile", QString()));
    QVERIFY(closeWindow());
    QCOMPARE(storedGeneral().value("timestampAuthorityUrl").toString(), QString());
    QCOMPARE(storedGeneral().value("timestampAuthorityCaFile").toString(), QString());
    QVERIFY(TimestampRequestOptions().url.isEmpty());
}

// Follows one update from the older to the newer fixture. It changes the installed module for
// good, so a case that needs the older one has to run before it.
void TestAppSettings::moduleCheckAndUpdate()
{
    struct Button
    {
        const char *state;
        QString text;
        bool enabled;
    };
    const QByteArray latest = ToolReleaseServer::latestReleaseTarget(ToolReleaseServer::YtDlpRepository);
    // Earlier cases opened the window too, and their checks must not be counted here.
    m_releases->http().clearRequests();
    // Counts only requests for the latest release, as an update also fetches other targets from
    // the same server.
    const auto checks = [&] {
        int count = 0;
        for (const LocalHttpServer::Request &request : m_releases->http().requests())
            count += request.target == latest;
        return count;
    };
    const auto expect = [this](const Button &button) {
        QQuickItem *update = item("settingsModuleUpdate");
        // A failure here leaves only the lambda, not the case, so the state's name in the message
        // tells which step went wrong.
        QVERIFY2(update->property("text").toString() == button.text, button.state);
        QVERIFY2(update->isEnabled() == button.enabled, button.state);
    };
    const QString older = videoModuleVersions(false);
    const QString newer = videoModuleVersions(true);
    QVERIFY(open());
    expect({"checking", "Checking...", false});
    // Opened again while the check runs: no second one.
    QVERIFY(QMetaObject::invokeMethod(item("settingsClose"), "clicked"));
    // The button's signal is sent directly instead of using closeWindow(), which waits for the
    // window to be destroyed; the check could be over by then, and the second opening has to fall
    // into it.
    QVERIFY(!m_settings->property("opened").toBool());
    QVERIFY(updater()->busy());
    QVERIFY(open());
    expect({"checking again", "Checking...", false});
    QVERIFY(grab("settings-module-checking"));
    QTRY_VERIFY(!updater()->busy());
    // Two openings, one request: the second joined the running check and still shows its result
    // below.
    QVERIFY2(checks() == 1, qPrintable(updater()->statusText()));
    QCOMPARE(text("settingsModuleVersions"), "Current: " + older + "  Latest: " + newer);
    QCOMPARE(text("settingsModuleStatus"), QString("Update available"));
    expect({"idle, update available", "Update", true});
    QVERIFY(grab("settings-module-update-available"));
    QVERIFY(click("settingsModuleUpdate"));
    expect({"updating", "Updating...", false});
    QVERIFY(grab("settings-module-updating"));
    // Fetching and installing take far longer than a check, hence a minute instead of the usual
    // limit.
    QTRY_VERIFY_WITH_TIMEOUT(!updater()->busy(), 60000);
    QCOMPARE(text("settingsModuleVersions"), "Current: " + newer + "  Latest: " + newer);
    expect({"idle, up to date", "Update", false});
    QVERIFY(grab("settings-module-updated"));
    QVERIFY(closeWindow());
    // The update may have asked for the latest release itself, so the next opening is measured
    // against the count of this moment.
    const int beforeOpening = checks();
    QVERIFY(open());
    QTRY_VERIFY(!updater()->busy());
    QCOMPARE(text("settingsModuleStatus"), QString("Already up to date"));
    // With no check running, an opening does make its own, even though the module is already the
    // newest.
    QCOMPARE(checks(), beforeOpening + 1);
    QCOMPARE(text("settingsNotice"),
             QString("⚠️ Important Notice: The use of this tool is entirely under your "
                     "responsibility. The developers and distributors of this software do not "
                     "encourage, support, or assume any liability for actions that violate "
                     "applicable laws, copyright regulations, or the Terms of Service of any "
                     "website. By continuing, you confirm that you will use this feature only "
                     "for lawful and authorized purposes, such as downloading media that you "
                     "own or that is publicly and freely available for download."));
    QVERIFY(grab("settings-module-up-to-date"));
}

// QApplication is needed because the folder dialog is a widget. The display is larger than the 800
// x 600 from which the frame uses its wide margins.
int main(int argc, char **argv)
{
    return runOnOwnXvfb<TestAppSettings, QApplication>(argc, argv, QSize(1280, 1024));
}

#include "tst_appsettings.moc"
