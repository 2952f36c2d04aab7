/*
 * Pins down what QML can reach of the controller: its properties, signals and slots with their
 * order, the context properties, the registered types, the signals of the setters and the clock.
 * The expected members stand in tables that are compared by position with Qt's meta-object, so
 * adding, removing or moving a member of the controller calls for the same change here. Data rows
 * carry the member's name as their tag, and the test functions read it back from there. They share
 * the harness from initTestCase until the last one replaces it with a harness in automate mode.
 */
#include "controller/quilloncontroller.h"
#include "platform/settings/configuration.h"

#include "auditrecords.h"
#include "casedatafolder.h"
#include "casemanagerharness.h"
#include "logcapture.h"
#include "testfiles.h"
#include "xvfbtestmain.h"

#include "database/case.h"
#include "database/evidence.h"
#include "session/acquisition.h"
#include "session/fileinfo.h"
#include "session/hashinfo.h"
#include "session/sessioninfo.h"
#include "video/ytdlpupdater.h"

#include <private/qqmlcontextdata_p.h>

#include <QApplication>
#include <QDateTime>
#include <QMetaMethod>
#include <QMetaProperty>
#include <QQmlApplicationEngine>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlExpression>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <memory>

namespace {

const QString CaseId = QStringLiteral("C-20240101-100000000UTC");

// A main window without any of the functions the controller calls.
const QByteArray BareWindow = R"(
import QtQuick
import QtQuick.Window
Window {
    width: 300; height: 200; visible: true
    Component.onCompleted: controller.setWindow(this)
}
)";

// Members of one kind in the order of the controller's own meta-object.
QStringList methodSignatures(QMetaMethod::MethodType type)
{
    // The static meta-object needs no instance. Starting at methodOffset leaves out what QObject
    // brings along. Signals and slots share one run of indices, so filtering by type keeps the
    // order within each kind.
    const QMetaObject &meta = QuillonController::staticMetaObject;
    QStringList signatures;
    for (int i = meta.methodOffset(); i < meta.methodCount(); ++i) {
        const QMetaMethod method = meta.method(i);
        // A slot that is not public is left out here; memberCounts looks for such slots
        // separately.
        if (method.methodType() != type || method.access() != QMetaMethod::Public)
            continue;
        // methodSignature does not contain the return type, so it is put in front unless it is
        // void: check() becomes "bool check()", while endSession() stays as it is.
        const QString result = QString::fromLatin1(method.typeName());
        signatures << (result == "void" ? QString() : result + " ")
                          + QString::fromLatin1(method.methodSignature());
    }
    return signatures;
}

// Written as the meta-object normalizes signatures: no spaces after commas, no parameter names,
// and a constant reference shown as the plain type.
const QStringList SignalOrder{
    "screenAcquisitionStartupFinished(Acquisition*,bool,QString)",
    "guideAcqendPageChanged()", "useAllProxiesChanged()", "canCloseCaseChanged()",
    "connectionStatusChanged()", "importErrorChanged()", "importErrorTitleChanged()",
    "importNeedPasswordChanged()", "proxiesChanged()", "selectedAcqRowChanged()",
    "statusChanged()", "selectedAcquisitionChanged()", "selectedEvidenceChanged()",
    "selectedEvidenceCommentChanged()", "reviewCleanupInProgressChanged()",
    "evidenceExportInProgressChanged()", "caseModelChanged()", "selectedCaseChanged()",
    "selectedCaseRowChanged()", "timeNowChanged()"};

// A form with fewer arguments follows the full one.
const QStringList SlotOrder{
    "endSession()",
    "auditAction(QString,QString)",
    "auditAction(QString)",
    "bool hasDuplicate(QString,QVariantList)",
    "addProxy(QString,QString,QString,QString,QString,QString,QString,QString)",
    "updateProxy(QVariant)",
    "deleteProxy(QVariant)",
    "QString checkMail(QString,QString,QString,QString,int)",
    "exitNodeAcquired(bool)",
    "deleteCase(QString)",
    "deleteCase()",
    "bool check()",
    "clearProxy()",
    "deleteAcquistition(QString)",
    "deleteAcquistition()",
    "checkConnection()",
    "checkConnectionWithParams(QString,QString,QString,QString,QString)",
    "continueBatch(QVariant)",
    "continueBatchNext()",
    "bool importCase(QString)",
    "bool selectImportCase(QString)",
    "bool checkDoH(QString)",
    "openLogsFolder()",
    "saveProxy()",
    "getIP()",
    "runExpander(QVariant,QString,QString)",
    "sampleReport()",
    "QUrl reportPreview(int,QVariantMap)",
    "QString saveReportPreview(int,QUrl)",
    "QString openReportPreview(int,QUrl)",
    "QString reportLogoFromFile(QUrl)",
    "clearReportPreviews()",
    "openDataFolder()",
    "QString selectFile()",
    "bool canDumpVideo()",
    "openOsintJson()",
    "changeDataFolder()",
    "updateStorage()",
    "openCaseDir()",
    "updateCase()",
    "downloadCase()",
    "downloadAcquisition(QString,QString)",
    "downloadEvidence(QString,QString,QString)",
    "downloadEvidence(QString,QString)",
    "downloadEvidence(QString)",
    "downloadEvidence()",
    "QString setBatch(QString)",
    "clearBatch()",
    "closeCase(QString,bool)",
    "update()",
    "QString checkUpdate()",
    "addCase(QVariant)",
    "setWindow(QVariant)",
    "activateBrowserWindowIfAcquisitionRunning()",
    "copyToClipboard(QString)",
    "QString clipboardText()",
    "openBchain(BlockChainInfo*)",
    "openAcuisition(QString)",
    "openAcquisitionById(QString,QString)",
    "cancelOpenAcquisition()",
    "bool verifyIntegrity(bool,QString)",
    "QString getSysVar(QString)",
    "bool isWin()",
    "sort(QVariant,int)",
    "startBrowser(QVariant,bool)",
    "startBrowser(QVariant)",
    "startScreenAcquisition(QVariant)",
    "QVariantList screenCaptureSources(bool)",
    "bool configureScreenCapture(QVariant,int,QVariantMap,QRectF)",
    "BrowserFinished(int,QProcess::ExitStatus)",
    "BrowserError(QProcess::ProcessError)",
    "caseChanged(int)",
    "acquisitionChanged(int)",
    "evidenceChanged(int)"};

// The list of values in contextProperties_data runs parallel to this one, so a name added here
// needs its value at the same place there.
const QStringList ContextOrder{"ZKQ_VIEWER", "acquisitionModel", "evidenceModel",
                               "configuration", "proxy", "session", "controller",
                               "ytDlpUpdater"};

// Equals the number of rows in properties_data, whose indices run from 0 to 40. Those rows alone
// would not notice a further property after the last one.
constexpr int PropertyCount = 41;

} // namespace

// The controller's surface as QML meets it, over one controller made as the
// program makes it (its splash costs eight seconds), then one in automate
// mode whose window lacks every function.
class TestControllerSurface : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void properties_data();
    void properties();
    void signalsInOrder_data();
    void signalsInOrder();
    void slotsInOrder_data();
    void slotsInOrder();
    void memberCounts();
    void contextProperties_data();
    void contextProperties();
    void qmlTypes_data();
    void qmlTypes();
    void settersSignalChanges_data();
    void settersSignalChanges();
    void timeNowTicks();
    void resolutionOfFirstScreen();
    void idleRejectsNothing();

    // Declared last because it destroys the shared harness; a test after it would meet a different
    // controller and a window without functions.
    void automateWithoutWindowFunctions();

private:
    // Asks the harness on each call, so it also gives the second controller once the harness has
    // been replaced.
    QuillonController *controller() const { return m_harness->controller(); }
    QQuickWindow *window() const { return m_harness->mainWindow(); }

    // Replaced during the run, so pointers taken from it must not be kept from one test to the
    // next.
    std::unique_ptr<CaseManagerHarness> m_harness;
};

void TestControllerSurface::initTestCase()
{
    // Built without options, which gives the ordinary start; the automate run at the end sets its
    // own.
    m_harness = std::make_unique<CaseManagerHarness>();
    QVERIFY(m_harness->prepare());
    QVERIFY(m_harness->start());
    QVERIFY(window());
}

void TestControllerSurface::cleanupTestCase()
{
    m_harness.reset();
}

void TestControllerSurface::properties_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("type");
    QTest::addColumn<bool>("writable");
    QTest::addColumn<QString>("notify");
    int index = 0;
    // Captures the counter by reference, so a row's index follows from the order of the calls
    // below: proxies gets 0, defaultI2pOutproxy 1. A line inserted in the middle moves all later
    // ones on by one, as it does in the meta-object.
    const auto row = [&index](const char *name, const char *type, bool writable,
                              const char *notify) {
        QTest::newRow(name) << index++ << QString(type) << writable << QString(notify);
    };
    row("proxies", "QVariantList", true, "proxiesChanged");
    row("defaultI2pOutproxy", "QString", false, "");
    row("wiresharkExist", "bool", false, "");
    row("osintEdit", "OsintEdit*", false, "");
    row("noproxy", "Proxy*", false, "");
    row("proxy", "Proxy*", false, "");
    row("useAllProxies", "bool", true, "useAllProxiesChanged");
    row("canCloseCase", "bool", true, "canCloseCaseChanged");
    row("status", "QString", true, "statusChanged");
    row("importError", "QString", true, "importErrorChanged");
    row("importErrorTitle", "QString", true, "importErrorTitleChanged");
    row("importNeedPassword", "bool", true, "importNeedPasswordChanged");
    row("connectionStatus", "int", true, "connectionStatusChanged");
    row("myportal", "QString", false, "");
    row("loadingIntro", "QString", false, "");
    row("guideAcqendPage", "QString", true, "guideAcqendPageChanged");
    row("deviceManager", "DeviceManager*", false, "");
    row("support", "QString", false, "");
    row("cache", "QString", false, "");
    row("timeNow", "QString", false, "timeNowChanged");
    row("machineUniqueId", "QString", false, "");
    row("operatingSystem", "QString", false, "");
    row("acquisitionCount", "int", false, "");
    row("evidenceCount", "int", false, "");
    row("version", "QString", false, "");
    row("logo", "QString", false, "");
    row("caseCount", "int", false, "");
    row("resolution", "QString", false, "");
    row("selectedCaseRow", "int", true, "selectedCaseRowChanged");
    row("selectedAcqRow", "int", true, "selectedAcqRowChanged");
    row("selectedCase", "Case*", false, "selectedCaseChanged");
    row("selectedAcquisition", "Acquisition*", false, "selectedAcquisitionChanged");
    row("selectedEvidence", "Evidence*", false, "selectedEvidenceChanged");
    row("selectedEvidenceComment", "QString", false, "selectedEvidenceCommentChanged");
    // Has no signal of its own but shares the comment's, so a single emission makes QML read both
    // again.
    row("selectedEvidenceCommentError", "QString", false, "selectedEvidenceCommentChanged");
    row("reviewCleanupInProgress", "bool", false, "reviewCleanupInProgressChanged");
    row("evidenceExportInProgress", "bool", false, "evidenceExportInProgressChanged");
    row("reviewWindowControl", "QObject*", false, "");
    row("caseFiles", "CaseFilesModel*", false, "");
    row("integrity", "IntegrityVerifier*", false, "");
    row("caseModel", "TableViewModel*", false, "caseModelChanged");
}

// The row's place is its place in the meta-object; a property without change
// signal is constant; QML reads each one without an error.
void TestControllerSurface::properties()
{
    QFETCH(int, index);
    QFETCH(QString, type);
    QFETCH(bool, writable);
    QFETCH(QString, notify);
    const QMetaObject &meta = QuillonController::staticMetaObject;
    // An index past the end would yield an invalid property; this reports the missing member as
    // such instead.
    QVERIFY(meta.propertyOffset() + index < meta.propertyCount());
    // The offset skips the properties inherited from QObject, such as objectName.
    const QMetaProperty property = meta.property(meta.propertyOffset() + index);
    const QString name = QString::fromLatin1(QTest::currentDataTag());
    QCOMPARE(QString::fromLatin1(property.name()), name);
    QCOMPARE(QString::fromLatin1(property.typeName()), type);
    QCOMPARE(property.isWritable(), writable);
    // A property without a change signal has none to ask for its name, so the empty text stands
    // for it in the table.
    QCOMPARE(property.hasNotifySignal() ? QString::fromLatin1(property.notifySignal().name())
                                        : QString(),
             notify);
    QCOMPARE(property.isConstant(), notify.isEmpty());
    // Reads the property by its published path in the root context, which also runs the getter
    // once. Properties compared by name and type alone could still fail when evaluated.
    QQmlExpression read(m_harness->engine()->rootContext(), nullptr, "controller." + name);
    read.evaluate();
    QVERIFY2(!read.hasError(), qPrintable(read.error().toString()));
}

void TestControllerSurface::signalsInOrder_data()
{
    // The signature becomes the row's tag, so a failure names the member that is missing or out of
    // place.
    QTest::addColumn<int>("index");
    for (int i = 0; i < SignalOrder.size(); ++i)
        QTest::newRow(qPrintable(SignalOrder.at(i))) << i;
}

void TestControllerSurface::signalsInOrder()
{
    QFETCH(int, index);
    // value() gives an empty string for an index past the end, so a signal that is missing fails
    // the comparison, where at() would abort the program.
    QCOMPARE(methodSignatures(QMetaMethod::Signal).value(index),
             QString::fromLatin1(QTest::currentDataTag()));
}

void TestControllerSurface::slotsInOrder_data()
{
    QTest::addColumn<int>("index");
    for (int i = 0; i < SlotOrder.size(); ++i)
        QTest::newRow(qPrintable(SlotOrder.at(i))) << i;
}

void TestControllerSurface::slotsInOrder()
{
    QFETCH(int, index);
    // A slot inserted or removed shifts all that follow, so the first failing row is the one that
    // shows where the order parts.
    QCOMPARE(methodSignatures(QMetaMethod::Slot).value(index),
             QString::fromLatin1(QTest::currentDataTag()));
}

// Nothing beyond the tables, and no slot QML could not call.
void TestControllerSurface::memberCounts()
{
    // The ordered tests look at as many places as their tables have, so a member added after the
    // last one is noticed only by these counts.
    const QMetaObject &meta = QuillonController::staticMetaObject;
    QCOMPARE(meta.propertyCount() - meta.propertyOffset(), PropertyCount);
    QCOMPARE(methodSignatures(QMetaMethod::Signal).size(), SignalOrder.size());
    QCOMPARE(methodSignatures(QMetaMethod::Slot).size(), SlotOrder.size());
    // methodSignatures passes over slots that are not public, so the counts above would not reveal
    // them; the meta-object is searched directly.
    for (int i = meta.methodOffset(); i < meta.methodCount(); ++i)
        if (meta.method(i).methodType() == QMetaMethod::Slot)
            QCOMPARE(meta.method(i).access(), QMetaMethod::Public);
}

void TestControllerSurface::contextProperties_data()
{
    QTest::addColumn<int>("position");
    QTest::addColumn<QVariant>("value");
    // Qt Test calls this after initTestCase, so the controller exists and the rows can hold its
    // actual objects.
    QuillonController *owner = controller();
    // The objects are stored as QObject pointers, so they can be compared with the published ones
    // whatever their class. The eight values stand in the order of ContextOrder.
    const QList<QVariant> values{
        QVariant(false),
        QVariant::fromValue<QObject *>(owner->acquisitionModel()),
        QVariant::fromValue<QObject *>(owner->evidenceModel()),
        QVariant::fromValue<QObject *>(m_harness->configuration()),
        QVariant::fromValue<QObject *>(m_harness->configuration()->proxy()),
        QVariant::fromValue<QObject *>(m_harness->session().data()),
        QVariant::fromValue<QObject *>(owner),
        QVariant::fromValue<QObject *>(owner->findChild<YtDlpUpdater *>())};
    for (int i = 0; i < ContextOrder.size(); ++i)
        QTest::newRow(qPrintable(ContextOrder.at(i))) << i << values.at(i);
}

// Set in the table's order: the root context numbers its properties as they
// come. The proxy is the configured one, not the one under test.
void TestControllerSurface::contextProperties()
{
    QFETCH(int, position);
    QFETCH(QVariant, value);
    QQmlContext *root = m_harness->engine()->rootContext();
    const QString name = ContextOrder.at(position);
    const QVariant published = root->contextProperty(name);
    // Applies to ZKQ_VIEWER alone. The type is compared separately because QVariant converts
    // between numeric types when it compares, and a 0 would pass for false.
    if (value.metaType() == QMetaType::fromType<bool>()) {
        QCOMPARE(published.metaType(), QMetaType::fromType<bool>());
        QCOMPARE(published, value);
    } else {
        // An expected object that is null, for instance because no updater was found among the
        // children, would otherwise match a context property that is missing too.
        QVERIFY(value.value<QObject *>());
        QCOMPARE(published.value<QObject *>(), value.value<QObject *>());
    }
    if (name == "proxy")
        QVERIFY(published.value<QObject *>() != controller()->proxy());
    // The public QQmlContext gives the values but not their order, hence the private class of Qt.
    const QQmlRefPointer<QQmlContextData> data = QQmlContextData::get(root);
    QVERIFY(data->propertyIndex(name) >= 0);
    // Comparing each name with the one before it proves the whole order, and it allows other
    // properties in between. The first name has none before it.
    if (position > 0)
        QVERIFY(data->propertyIndex(name) > data->propertyIndex(ContextOrder.at(position - 1)));
}

void TestControllerSurface::qmlTypes_data()
{
    QTest::addColumn<QString>("module");
    QTest::addColumn<QByteArray>("pointerName");
    // The id that the compiler's type has, to be compared with the id found by the name as text.
    QTest::addColumn<int>("pointerType");
    QTest::addColumn<bool>("creatable");
    QTest::newRow("Acquisition") << "Quillon.Acquisition" << QByteArray("Acquisition*")
                                 << qMetaTypeId<Acquisition *>() << true;
    QTest::newRow("Case") << "Quillon.Case" << QByteArray("Case*") << qMetaTypeId<Case *>()
                          << true;
    // The one type that QML may name but not create, so its component is expected to fail.
    QTest::newRow("Evidence") << "Quillon.Evidence" << QByteArray("Evidence*")
                              << qMetaTypeId<Evidence *>() << false;
    QTest::newRow("FileInfo") << "Quillon.FileInfo" << QByteArray("FileInfo*")
                              << qMetaTypeId<FileInfo *>() << true;
    QTest::newRow("HashInfo") << "Quillon.HashInfo" << QByteArray("HashInfo*")
                              << qMetaTypeId<HashInfo *>() << true;
}

// Each type in a module of its own at 1.0; QML may use Evidence but not make one.
void TestControllerSurface::qmlTypes()
{
    QFETCH(QString, module);
    QFETCH(QByteArray, pointerName);
    QFETCH(int, pointerType);
    QFETCH(bool, creatable);
    const QString element = QString::fromLatin1(QTest::currentDataTag());
    QQmlComponent component(m_harness->engine());
    // For the row "Case" the source is the line "import Quillon.Case 1.0" followed by "Case {}".
    // The URL serves as the base address and as the name in error messages; no such document has
    // to exist.
    component.setData(QStringLiteral("import %1 1.0\n%2 {}\n").arg(module, element).toUtf8(),
                      QUrl("qrc:/surface-test.qml"));
    QCOMPARE(component.isError(), !creatable);
    if (creatable) {
        // create() hands the object to the caller, so the unique_ptr has to delete it. The check
        // for a parent further down makes sure that no one else would delete it too.
        std::unique_ptr<QObject> made(component.create());
        QVERIFY(made);
        QCOMPARE(QString::fromLatin1(made->metaObject()->className()), element);
        QVERIFY(!made->parent());
    } else {
        // An unknown type would fail to compile as well. The text of the error shows that the type
        // is registered and was refused on purpose.
        QVERIFY2(component.errorString().contains("Evidence is made by its acquisition"),
                 qPrintable(component.errorString()));
    }
    // Finding the type by its name works only if it was registered under exactly this text, and it
    // has to lead to the same id as the C++ type.
    QCOMPARE(QMetaType::fromName(pointerName).id(), pointerType);
}

void TestControllerSurface::settersSignalChanges_data()
{
    QTest::addColumn<QVariant>("first");
    QTest::addColumn<QVariant>("second");
    // True where writing the value already held sends the signal as well.
    QTest::addColumn<bool>("always");
    QTest::newRow("status") << QVariant("Taking Acquisition") << QVariant("Closing Case") << false;
    QTest::newRow("useAllProxies") << QVariant(true) << QVariant(false) << false;
    QTest::newRow("canCloseCase") << QVariant(true) << QVariant(false) << false;
    QTest::newRow("importError") << QVariant("Wrong password") << QVariant("") << false;
    QTest::newRow("importErrorTitle") << QVariant("Import") << QVariant("") << false;
    QTest::newRow("importNeedPassword") << QVariant(true) << QVariant(false) << false;
    QTest::newRow("connectionStatus") << QVariant(2) << QVariant(0) << false;
    QTest::newRow("guideAcqendPage") << QVariant("https://127.0.0.1/a") << QVariant("") << true;
}

// Each write of an equal value is silent, except the cloud page's.
void TestControllerSurface::settersSignalChanges()
{
    QFETCH(QVariant, first);
    QFETCH(QVariant, second);
    QFETCH(bool, always);
    QuillonController *owner = controller();
    const QMetaObject &meta = QuillonController::staticMetaObject;
    const QMetaProperty property = meta.property(meta.indexOfProperty(QTest::currentDataTag()));
    const QVariant original = property.read(owner);
    // Watches whatever signal the property names as its own, so the test needs no list of signals
    // beside the table.
    QSignalSpy changed(owner, property.notifySignal());
    QVERIFY(property.write(owner, first));
    // Depends on what the controller held before the test: if that was already the first value and
    // equal writes are silent, no signal is due and the count starts at 0.
    const int afterFirst = original != first || always ? 1 : 0;
    QCOMPARE(changed.size(), afterFirst);
    QCOMPARE(property.read(owner), first);
    QVERIFY(property.write(owner, first));
    // Where the first value is a real change, the count after the three writes runs 1, 1, 2; for
    // guideAcqendPage it runs 1, 2, 3.
    QCOMPARE(changed.size(), afterFirst + (always ? 1 : 0));
    QVERIFY(property.write(owner, second));
    QCOMPARE(changed.size(), afterFirst + (always ? 2 : 1));
    QCOMPARE(property.read(owner), second);
    // The controller is shared, so the value found at the start is written back for the tests that
    // follow.
    QVERIFY(property.write(owner, original));
}

// Read twice within one second it is the same text, the local time; the
// clock ticks once a second whether or not anyone reads it, and each tick
// reads a time no earlier than the last, a later one two ticks on.
void TestControllerSurface::timeNowTicks()
{
    const QRegularExpression format("^\\d{4}\\.\\d{2}\\.\\d{2} \\d{2}:\\d{2}:\\d{2}$");
    // The second can turn between the readings, which makes them differ rightly. Such an attempt
    // is thrown away, and up to five are made to get one that lies within a single second.
    bool sameSecond = false;
    for (int attempt = 0; attempt < 5 && !sameSecond; ++attempt) {
        const QDateTime before = QDateTime::currentDateTime();
        const QString first = controller()->timeNow();
        const QString second = controller()->timeNow();
        const QDateTime after = QDateTime::currentDateTime();
        // Both readings lie between these two times, so equal seconds here mean that the readings
        // also fall in that second.
        if (before.toSecsSinceEpoch() != after.toSecsSinceEpoch())
            continue;
        sameSecond = true;
        QCOMPARE(second, first);
        QVERIFY(format.match(first).hasMatch());
        QCOMPARE(first, before.toString("yyyy.MM.dd hh:mm:ss"));
    }
    QVERIFY(sameSecond);
    // Found by its object name among the direct children, so timers of the controller's parts are
    // not taken for it.
    const auto *clock =
        controller()->findChild<QTimer *>("timeNowClock", Qt::FindDirectChildrenOnly);
    QVERIFY(clock);
    QVERIFY(clock->isActive());
    QCOMPARE(clock->interval(), 1000);
    // No events are processed between the creation of the two spies, so they start at the same
    // tick and their counts can be compared exactly.
    QSignalSpy timeouts(clock, &QTimer::timeout);
    QSignalSpy ticks(controller(), &QuillonController::timeNowChanged);
    QStringList read;
    // The context object of the connection below. It is declared after the list and destroyed
    // before it, so no tick can write to a list that is gone.
    const QObject reader;
    connect(controller(), &QuillonController::timeNowChanged, &reader,
            [&read, this] { read << controller()->timeNow(); });
    // At one tick a second this takes about three seconds; the 20 seconds leave room for a loaded
    // machine.
    QTRY_VERIFY_WITH_TIMEOUT(read.size() >= 3, 20000);
    // Every tick is the clock's, and the clock's every time-out a tick.
    QCOMPARE(ticks.size(), timeouts.size());
    // The text runs from the year down to the second in fields of fixed width, so comparing the
    // strings compares the times.
    for (qsizetype i = 1; i < read.size(); ++i)
        QVERIFY2(read.at(i - 1) <= read.at(i), qPrintable(read.join(", ")));
    // Two neighbouring readings may fall within the same second, so a difference is required only
    // between the first and the last.
    QVERIFY2(read.first() < read.last(), qPrintable(read.join(", ")));
}

void TestControllerSurface::resolutionOfFirstScreen()
{
    // The size that main gives the display of this test; the two have to change together.
    QCOMPARE(controller()->resolution(), QString("1920x1080"));
    QQmlExpression read(m_harness->engine()->rootContext(), nullptr, "controller.resolution");
    QCOMPARE(read.evaluate().toString(), QString("1920x1080"));
}

// The busy states come with the operations of the attachments, the
// integrity check, the evidence export and the capture start-up; idle, no
// request is refused and nothing is shown.
void TestControllerSurface::idleRejectsNothing()
{
    LogCapture log;
    // These three states are checked first, so that a refusal further down could not be put down
    // to one of them still being at work.
    QVERIFY(!controller()->caseFiles()->busy());
    QVERIFY(!controller()->integrity()->busy());
    QVERIFY(!controller()->evidenceExportInProgress());
    // False means that the request may go on. The name passed is that of the request, and the
    // checks after it make sure that an idle answer leaves neither a log line nor a popup.
    QVERIFY(!controller()->rejectIfBusy("idleRejectsNothing"));
    QVERIFY(log.messagesContaining("request rejected").isEmpty());
    QVERIFY(m_harness->mainWindow()->findChildren<QObject *>("messagePopup").isEmpty());
}

// A second controller, the first one gone: in automate mode the automation
// takes the place of the first load, and a window lacking the functions the
// commands call leaves them logged, the commands going on.
void TestControllerSurface::automateWithoutWindowFunctions()
{
    // Needed before the new harness is made: assigning over the old pointer would construct the
    // second harness first and destroy the first one only after that.
    m_harness.reset();
    QTemporaryDir documents;
    QVERIFY(documents.isValid());
    const QString bare = documents.filePath("BareWindow.qml");
    QVERIFY(writeFile(bare, BareWindow));
    CaseManagerHarness::Options options;
    options.automate = "https://127.0.0.1/automated";
    // Puts the file with BareWindow in the place of the program's own main document. That window
    // still calls setWindow, so the controller has a window, just one without the functions it
    // wants to call.
    options.documents.insert(QUrl("qrc:/Welcome.qml"), QUrl::fromLocalFile(bare));
    m_harness = std::make_unique<CaseManagerHarness>(options);
    QVERIFY(m_harness->prepare());
    // A case that an ordinary first load would list; the checks at the end use it to show that no
    // such load took place.
    QVERIFY(m_harness->folder()->addCase({CaseId, "EXT-1", "Open", "a case", {}}));
    LogCapture log;
    QVERIFY(m_harness->start());
    QVERIFY(window());
    const QList<QJsonObject> automation =
        auditRecords(log.messages(), "manager_command", "startAutomation");
    QCOMPARE(automation.size(), 1);
    QCOMPARE(automation.constFirst().value("result").toString(), QString("requested"));
    // The missing function is reported for the one call made, and the audit line for startBrowser
    // checked next shows that the command carried on after it.
    QCOMPARE(log.messagesContaining("The main window has no function openSpinner").size(), 1);
    QCOMPARE(auditRecords(log.messages(), "manager_command", "startBrowser").size(), 1);

    // Loading the cases would reset this model. Waiting on the spy also runs the event loop, so
    // whatever the start left queued gets its turn before the state is checked.
    QSignalSpy reset(controller()->caseModel(), &QAbstractItemModel::modelReset);
    // Well past the 100 ms after which a first load would begin.
    QVERIFY(!reset.wait(1500));
    // No browser in the test's folder: its start-up is cancelled, nothing loads.
    QCOMPARE(controller()->status(), QString("Acquisition cancelled"));
    // Only the automation's own case: the data folder's was never loaded.
    QCOMPARE(controller()->caseCount(), 1);
    // Together with the count of 1 this shows that the single case listed is the one being worked
    // on and not the one in the data folder.
    QVERIFY(controller()->selectedCase());
    QVERIFY(controller()->selectedCase()->internalId() != CaseId);

    const QString missing = "The main window has no function closeSpinner";
    // The cancelled start-up may have logged the same text already, so the check below counts from
    // here.
    const qsizetype before = log.messagesContaining(missing).size();
    // Nothing was launched, yet the command still asks the window to close the spinner, which adds
    // one more line about the missing function.
    controller()->continueBatchNext();
    QCOMPARE(log.messagesContaining("continueBatchNext: no acquisition was launched").size(), 1);
    QCOMPARE(log.messagesContaining(missing).size(), before + 1);
}

int main(int argc, char *argv[])
{
    // The size is what resolutionOfFirstScreen expects to read back as "1920x1080".
    return runOnOwnXvfb<TestControllerSurface, QApplication>(argc, argv, QSize(1920, 1080));
}

#include "tst_controllersurface.moc"
