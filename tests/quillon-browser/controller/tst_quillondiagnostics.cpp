#include "controller/quillon.h"
#include "controller/profiles/viewstartupdiagnostics.h"
#include "custody/eventlist/eventmodel.h"
#include "process/startup/configuration.h"

#include "database/event.h"

#include "enginetestsupport.h"
#include "localhttpserver.h"
#include "logcapture.h"
#include "quillonfixture.h"
#include "signalwait.h"
#include "sqlite3program.h"
#include "startuprecords.h"

#include "enginebridge/webviewadapter.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>

#include <csignal>

namespace {

constexpr char kLeftAgent[] = "Left agent/1.0";
constexpr char kRightAgent[] = "Right agent/2.0";

QVariant viewVariant(const EngineTestSupport::View *view)
{
    return view ? QVariant::fromValue<QObject *>(view->item()) : QVariant();
}

// The chain-of-custody rows of user actions: type, description and URL.
QStringList userRows(const QuillonFixture &fixture)
{
    return runSqlite3(fixture.databasePath(),
                      QStringLiteral("SELECT Event_Type || '|' || Event_Description || '|' || "
                                     "ifnull(URL, '') "
                                     "FROM ChainOfCustody WHERE Event_Type = 'User' ORDER BY ID;"));
}

// The newest event of the list once it shows the description.
Event *listedEvent(Quillon *controller, const QString &description)
{
    EventModel *model = controller->eventModel();
    if (!model)
        return nullptr;
    const auto newest = [model] { return model->eventAt(0); };
    SignalWait::until(model, &QAbstractItemModel::rowsInserted, [&] {
        return newest() && newest()->description == description;
    }, 10000);
    Event *event = newest();
    return event && event->description == description ? event : nullptr;
}

} // namespace

class TestQuillonDiagnostics : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void userActionRecordsBothViews_data();
    void userActionRecordsBothViews();
    void userActionWithoutViews_data();
    void userActionWithoutViews();
    void viewsGetTheirOwnContexts();
    void somethingElseThanAViewIsIgnored();
    void killedRendererLeavesItsRecords();

private:
    LocalHttpServer m_server;
};

void TestQuillonDiagnostics::initTestCase()
{
    QVERIFY(m_server.listen());
    m_server.setResponse("/left?case=1", 200,
                         "<html><head><title>Left page</title></head><body>l</body></html>",
                         {{"Content-Type", "text/html"}});
    m_server.setResponse("/right", 200,
                         "<html><head><title>Right page</title></head><body>r</body></html>",
                         {{"Content-Type", "text/html"}});
}

void TestQuillonDiagnostics::userActionRecordsBothViews_data()
{
    QTest::addColumn<bool>("withLeft");
    QTest::addColumn<bool>("withRight");
    QTest::addColumn<QString>("controlName");
    QTest::addColumn<QString>("description");

    QTest::newRow("left and right") << true << true << "User pressed Screenshot"
                                    << "User pressed Screenshot";
    QTest::newRow("only right") << false << true << "User pressed Change UA"
                                << "User pressed Change UA";
    QTest::newRow("only left, two lines") << true << false
                                          << "Autoscroll interrupted\nby the user"
                                          << "Autoscroll interrupted by the user";
}

void TestQuillonDiagnostics::userActionRecordsBothViews()
{
    QFETCH(bool, withLeft);
    QFETCH(bool, withRight);
    QFETCH(QString, controlName);
    QFETCH(QString, description);

    QuillonFixture fixture;
    QVERIFY(fixture.isValid());
    Quillon *controller = fixture.open();
    fixture.configuration()->setLastDefaultAgent(QString::fromLatin1(kLeftAgent));
    fixture.configuration()->setLastSplitAgent(QString::fromLatin1(kRightAgent));
    std::unique_ptr<EngineTestSupport::View> left;
    std::unique_ptr<EngineTestSupport::View> right;
    const QString leftUrl = m_server.url(QStringLiteral("/left?case=1"));
    const QString rightUrl = m_server.url(QStringLiteral("/right"));
    if (withLeft) {
        left = std::make_unique<EngineTestSupport::View>();
        QVERIFY(left->load(QUrl(leftUrl)));
    }
    if (withRight) {
        right = std::make_unique<EngineTestSupport::View>();
        QVERIFY(right->load(QUrl(rightUrl)));
    }

    const QString historyRows =
        sqlite3Value(fixture.databasePath(), QStringLiteral("SELECT count(*) FROM History;"));
    QVERIFY(!historyRows.isEmpty());

    controller->userAction(controlName, viewVariant(left.get()), viewVariant(right.get()));

    Event *event = listedEvent(controller, description);
    QVERIFY(event);
    QCOMPARE(event->eventType, Enums::EventType::User);
    QCOMPARE(event->evidenceType, Enums::EvidenceType::Unknown);
    QCOMPARE(event->url, withLeft ? leftUrl : QString());
    QCOMPARE(event->userAgent, withLeft ? QString::fromLatin1(kLeftAgent) : QString());
    QCOMPARE(event->pageTitle, withLeft ? QStringLiteral("Left page") : QString());
    QCOMPARE(event->url2, withRight ? rightUrl : QString());
    // The right view is not on the main profile: it carries the split agent.
    QCOMPARE(event->userAgent2, withRight ? QString::fromLatin1(kRightAgent) : QString());
    QCOMPARE(event->pageTitle2, withRight ? QStringLiteral("Right page") : QString());
    QCOMPARE(userRows(fixture),
             QStringList{QStringLiteral("User|%1|%2").arg(description,
                                                         withLeft ? leftUrl : QString())});
    // Operator actions are not pages visited: no history row.
    QCOMPARE(sqlite3Value(fixture.databasePath(), QStringLiteral("SELECT count(*) FROM History;")),
             historyRows);
    fixture.destroy();
}

void TestQuillonDiagnostics::userActionWithoutViews_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("url");

    QTest::newRow("web") << int(QuillonFixture::Kind::Web) << QString();
    QTest::newRow("mobile: device serial")
        << int(QuillonFixture::Kind::Mobile) << QString::fromLatin1(QuillonFixture::MobileSerial);
    QTest::newRow("mail: account user") << int(QuillonFixture::Kind::Mail) << "ann@mail.example";
}

void TestQuillonDiagnostics::userActionWithoutViews()
{
    QFETCH(int, kind);
    QFETCH(QString, url);

    QuillonFixture fixture(QuillonFixture::Kind(kind), {{QStringLiteral("NORVA_MAIL_USER"),
                                   QStringLiteral("ann@mail.example")}});
    QVERIFY(fixture.isValid());
    Quillon *controller = fixture.open();
    fixture.configuration()->setLastDefaultAgent(QString::fromLatin1(kLeftAgent));

    controller->userAction(QStringLiteral("User pressed Stop"), QVariant(),
                           QVariant::fromValue<QObject *>(new QObject(controller)));

    Event *event = listedEvent(controller, QStringLiteral("User pressed Stop"));
    QVERIFY(event);
    QCOMPARE(event->url, url);
    QVERIFY(event->userAgent.isEmpty());
    QVERIFY(event->url2.isEmpty());
    QVERIFY(event->userAgent2.isEmpty());
    QCOMPARE(userRows(fixture), QStringList{QStringLiteral("User|User pressed Stop|%1").arg(url)});
    fixture.destroy();
}

void TestQuillonDiagnostics::viewsGetTheirOwnContexts()
{
    QuillonFixture fixture;
    QVERIFY(fixture.isValid());
    Quillon *controller = fixture.create();
    auto first = std::make_unique<EngineTestSupport::View>();
    EngineTestSupport::View second;
    const LogCapture capture;

    controller->logBrowserStartup(viewVariant(first.get()),
                                  QStringLiteral("view-component-completed"));
    controller->logBrowserStartup(viewVariant(&second), QStringLiteral("initial-url-assigned"),
                                  QStringLiteral("https://ann:pw@www.example.com/a/b?c=d#e"));
    const QWeakPointer<ViewStartupDiagnostics> firstContext =
        controller->startupDiagnosticsFor(first->item());
    QVERIFY(firstContext);
    QCOMPARE(firstContext.toStrongRef()->viewIndex, 1);
    QCOMPARE(controller->startupDiagnosticsFor(second.item())->viewIndex, 2);
    first->destroyView();
    EngineTestSupport::View third;
    QCOMPARE(controller->startupDiagnosticsFor(third.item())->viewIndex, 3);

    const QList<QJsonObject> records = startupRecords(capture);
    QCOMPARE(records.size(), 3);
    const QJsonObject completed = records.at(0);
    QCOMPARE(completed.value("stage").toString(), QStringLiteral("view-component-completed"));
    QCOMPARE(completed.value("view").toInt(), 1);
    QCOMPARE(completed.value("profile").toString(), QStringLiteral("unassigned"));
    QCOMPARE(completed.value("acquisition").toString(),
             QString::fromLatin1(QuillonFixture::AcquisitionId));
    QCOMPARE(completed.value("review").toBool(), false);
    QVERIFY(completed.contains("current_origin"));
    QVERIFY(!completed.contains("requested_origin"));
    const QJsonObject assigned = records.at(1);
    QCOMPARE(assigned.value("view").toInt(), 2);
    QCOMPARE(assigned.value("requested_origin").toString(),
             QStringLiteral("https://www.example.com"));
    const QJsonObject destroyed = records.at(2);
    QCOMPARE(destroyed.value("stage").toString(), QStringLiteral("view-destroyed"));
    QCOMPARE(destroyed.value("view").toInt(), 1);
    QCOMPARE(destroyed.value("sequence").toInt(), 2);
    QVERIFY(!destroyed.contains("current_origin"));
    // Nothing holds the context of a destroyed view any more.
    QVERIFY(firstContext.isNull());
    fixture.destroy();
}

void TestQuillonDiagnostics::somethingElseThanAViewIsIgnored()
{
    QuillonFixture fixture;
    QVERIFY(fixture.isValid());
    Quillon *controller = fixture.create();
    QObject notAView;
    const LogCapture capture;

    controller->logBrowserStartup(QVariant::fromValue<QObject *>(&notAView),
                                  QStringLiteral("view-component-completed"));
    controller->logBrowserStartup(QVariant(QStringLiteral("text")),
                                  QStringLiteral("view-component-completed"));
    QVERIFY(startupRecords(capture).isEmpty());
    QVERIFY(!controller->startupDiagnosticsFor(&notAView));

    EngineTestSupport::View view;
    controller->logBrowserStartup(viewVariant(&view), QStringLiteral("view-component-completed"));
    const QList<QJsonObject> records = startupRecords(capture);
    QCOMPARE(records.size(), 1);
    // The ignored calls made no context.
    QCOMPARE(records.first().value("view").toInt(), 1);
    fixture.destroy();
}

// The monitor's memory record comes first, then the start-up record, then the
// crash notice.
void TestQuillonDiagnostics::killedRendererLeavesItsRecords()
{
    QuillonFixture fixture;
    QVERIFY(fixture.isValid());
    Quillon *controller = fixture.open();
    QSignalSpy notices(controller, &Quillon::rendererCrashMessageRequested);
    EngineTestSupport::View view;
    controller->startupDiagnosticsFor(view.item());
    QVERIFY(view.load(QUrl(m_server.url(QStringLiteral("/right"))), 60000));
    const qint64 pid = WebViewAdapter::forView(view.item())->renderProcessPid();
    QVERIFY(pid > 0);
    const LogCapture capture;

    QCOMPARE(::kill(pid_t(pid), SIGKILL), 0);
    const auto terminationLine = [&capture] {
        return capture.messagesContaining(QStringLiteral("\"render-process-terminated\"")).value(0);
    };
    QVERIFY(SignalWait::until(view.item(), &QQuickWebEngineView::renderProcessTerminated,
                              [&] { return !terminationLine().isEmpty(); }, 30000));

    const QList<QJsonObject> records = startupRecords(capture);
    QCOMPARE(records.size(), 1);
    QCOMPARE(records.first().value("stage").toString(),
             QStringLiteral("render-process-terminated"));
    QVERIFY(records.first().value("termination_status").toInt()
            != int(QQuickWebEngineView::NormalTerminationStatus));
    QVERIFY(records.first().value("exit_code").isDouble());
    const QStringList lines = capture.messages();
    const qsizetype memoryRecord = lines.indexOf(
        capture.messagesContaining(QStringLiteral("\"renderer-terminated\"")).value(0));
    QVERIFY(memoryRecord >= 0);
    QVERIFY(memoryRecord < lines.indexOf(terminationLine()));
    QVERIFY(notices.wait(30000) || !notices.isEmpty());
    QCOMPARE(notices.size(), 1);
    fixture.destroy();
}

ENGINE_TEST_MAIN(TestQuillonDiagnostics)

#include "tst_quillondiagnostics.moc"
