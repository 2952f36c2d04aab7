#include "controller/quilloncontroller.h"
#include "settings/configuration.h"

#include "casedatafolder.h"
#include "casemanagerharness.h"
#include "logcapture.h"
#include "quickitemsearch.h"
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
#include <QDir>
#include <QElapsedTimer>
#include <QMetaMethod>
#include <QMetaProperty>
#include <QQmlApplicationEngine>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlExpression>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>
#include <QtConcurrent>

#include <memory>

namespace {

const QString Newest = QStringLiteral("C-20240301-100000000UTC");
const QString Middle = QStringLiteral("C-20240201-100000000UTC");
const QString Oldest = QStringLiteral("C-20240101-100000000UTC");
const QString WebPage = QStringLiteral("A-20240301-100500000UTC");

// A main window without any of the functions the controller calls.
const QByteArray BareWindow = R"(
import QtQuick
import QtQuick.Window
Window {
    width: 300; height: 200; visible: true
    Component.onCompleted: controller.setWindow(this)
}
)";

QString artifacts()
{
    return QStringLiteral(TEST_ARTIFACTS);
}

bool saveGrab(QQuickWindow *window, const QString &name)
{
    const QImage image = window->grabWindow();
    return !image.isNull() && QDir().mkpath(artifacts())
           && image.save(QDir(artifacts()).filePath(name + ".png"));
}

// Members of one kind in the order of the controller's own meta-object.
QStringList methodSignatures(QMetaMethod::MethodType type)
{
    const QMetaObject &meta = QuillonController::staticMetaObject;
    QStringList signatures;
    for (int i = meta.methodOffset(); i < meta.methodCount(); ++i) {
        const QMetaMethod method = meta.method(i);
        if (method.methodType() != type || method.access() != QMetaMethod::Public)
            continue;
        const QString result = QString::fromLatin1(method.typeName());
        signatures << (result == "void" ? QString() : result + " ")
                          + QString::fromLatin1(method.methodSignature());
    }
    return signatures;
}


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

const QStringList ContextOrder{"ZKQ_VIEWER", "acquisitionModel", "evidenceModel",
                               "configuration", "proxy", "session", "controller",
                               "ytDlpUpdater"};

constexpr int PropertyCount = 41;

} // namespace

// The controller's surface as QML and the window meet it, over one controller
// made as the program makes it (its splash costs eight seconds) and one in
// automate mode whose window lacks every function.
class TestControllerSurface : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void cleanup();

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

    void windowShowsCases();
    void forcedRowSelectsThroughWindow();
    void clicksSelect();
    void spinnerShowsStatus();
    void popupFromName_data();
    void popupFromName();
    void messageFromPoolThread();
    void pendingCommandClosesSpinner();
    void reviewOfferWaitsForPopups();
    void passwordFormsCallBack_data();
    void passwordFormsCallBack();
    void reviewSpinnerCancel();
    void batchPromptCountsDown();
    void newCaseFormAddsCase();
    void reviewOfferedForSoundAcquisition();

    void automateWithoutWindowFunctions();

private:
    QuillonController *controller() const { return m_harness->controller(); }
    QQuickWindow *window() const { return m_harness->mainWindow(); }
    // The popup of that name that is open now; null when none is.
    QObject *openPopup(const QString &name) const;
    QQuickItem *item(QObject *popup, const QString &name) const;
    QQuickItem *buttonShowing(QObject *popup, const QString &text) const;
    QQuickItem *cellShowing(const QString &table, const QString &text) const;
    bool click(QQuickItem *item);
    void callWindow(const char *function, const QStringList &arguments = {});
    void closeAllPopups();

    std::unique_ptr<CaseManagerHarness> m_harness;
};

void TestControllerSurface::initTestCase()
{
    m_harness = std::make_unique<CaseManagerHarness>();
    QVERIFY(m_harness->prepare());
    CaseDataFolder *folder = m_harness->folder();
    QVERIFY(folder->addCase({Oldest, "EXT-1", "Open", "oldest case", {}}));
    QVERIFY(folder->addCase({Middle, "EXT-2", "Open", "middle case", {}}));
    QVERIFY(folder->addCase({Newest, "EXT-3", "Closed", "newest case", {}}));
    QVERIFY(folder->addAcquisition(Newest, {WebPage, "Web page", 0, 2, 60000}));
    QVERIFY(m_harness->start());
    QVERIFY(window());
    QTRY_VERIFY(window()->isExposed());
}

void TestControllerSurface::cleanupTestCase()
{
    m_harness.reset();
}

void TestControllerSurface::cleanup()
{
    if (m_harness && window())
        closeAllPopups();
}

void TestControllerSurface::closeAllPopups()
{
    for (QObject *popup : window()->findChildren<QObject *>())
        if (popup->property("opened").toBool())
            QMetaObject::invokeMethod(popup, "close");
    QTRY_VERIFY(window()->property("modalCount").toInt() == 0);
}

QObject *TestControllerSurface::openPopup(const QString &name) const
{
    for (QObject *popup : window()->findChildren<QObject *>(name))
        if (popup->property("opened").toBool())
            return popup;
    return nullptr;
}

QQuickItem *TestControllerSurface::item(QObject *popup, const QString &name) const
{
    auto *content = popup ? popup->property("contentItem").value<QQuickItem *>() : nullptr;
    QQuickItem *background = content ? content->parentItem() : nullptr;
    return background ? findQuickItem(background, name) : nullptr;
}

QQuickItem *TestControllerSurface::buttonShowing(QObject *popup, const QString &text) const
{
    auto *content = popup ? popup->property("contentItem").value<QQuickItem *>() : nullptr;
    QQuickItem *frame = content ? content->parentItem() : nullptr;
    if (!frame)
        return nullptr;
    QList<QQuickItem *> pending{frame};
    while (!pending.isEmpty()) {
        QQuickItem *next = pending.takeFirst();
        if (next->inherits("QQuickAbstractButton") && next->property("text").toString() == text
            && next->isVisible())
            return next;
        pending << next->childItems();
    }
    return nullptr;
}

QQuickItem *TestControllerSurface::cellShowing(const QString &table, const QString &text) const
{
    QQuickItem *view = findQuickItem(window()->contentItem(), table + "-table");
    for (QQuickItem *cell : findQuickItems(view, "cell"))
        if (cell->property("text").toString() == text && cell->isVisible())
            return cell;
    return nullptr;
}

bool TestControllerSurface::click(QQuickItem *target)
{
    if (!target)
        return false;
    const QPointF centre = target->mapToScene(QPointF(target->width() / 2, target->height() / 2));
    QTest::mouseClick(window(), Qt::LeftButton, Qt::NoModifier, centre.toPoint());
    return true;
}

// As the controller calls them: by name, each argument a text in a variant.
void TestControllerSurface::callWindow(const char *function, const QStringList &arguments)
{
    bool invoked = false;
    switch (arguments.size()) {
    case 0:
        invoked = QMetaObject::invokeMethod(window(), function);
        break;
    case 1:
        invoked = QMetaObject::invokeMethod(window(), function,
                                            Q_ARG(QVariant, QVariant(arguments.at(0))));
        break;
    default:
        invoked = QMetaObject::invokeMethod(window(), function,
                                            Q_ARG(QVariant, QVariant(arguments.at(0))),
                                            Q_ARG(QVariant, QVariant(arguments.at(1))));
    }
    QVERIFY2(invoked, function);
}


void TestControllerSurface::properties_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("type");
    QTest::addColumn<bool>("writable");
    QTest::addColumn<QString>("notify");
    int index = 0;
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
    QVERIFY(meta.propertyOffset() + index < meta.propertyCount());
    const QMetaProperty property = meta.property(meta.propertyOffset() + index);
    const QString name = QString::fromLatin1(QTest::currentDataTag());
    QCOMPARE(QString::fromLatin1(property.name()), name);
    QCOMPARE(QString::fromLatin1(property.typeName()), type);
    QCOMPARE(property.isWritable(), writable);
    QCOMPARE(property.hasNotifySignal() ? QString::fromLatin1(property.notifySignal().name())
                                        : QString(),
             notify);
    QCOMPARE(property.isConstant(), notify.isEmpty());
    QQmlExpression read(m_harness->engine()->rootContext(), nullptr, "controller." + name);
    read.evaluate();
    QVERIFY2(!read.hasError(), qPrintable(read.error().toString()));
}

void TestControllerSurface::signalsInOrder_data()
{
    QTest::addColumn<int>("index");
    for (int i = 0; i < SignalOrder.size(); ++i)
        QTest::newRow(qPrintable(SignalOrder.at(i))) << i;
}

void TestControllerSurface::signalsInOrder()
{
    QFETCH(int, index);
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
    QCOMPARE(methodSignatures(QMetaMethod::Slot).value(index),
             QString::fromLatin1(QTest::currentDataTag()));
}

// Nothing beyond the tables, and no slot QML could not call.
void TestControllerSurface::memberCounts()
{
    const QMetaObject &meta = QuillonController::staticMetaObject;
    QCOMPARE(meta.propertyCount() - meta.propertyOffset(), PropertyCount);
    QCOMPARE(methodSignatures(QMetaMethod::Signal).size(), SignalOrder.size());
    QCOMPARE(methodSignatures(QMetaMethod::Slot).size(), SlotOrder.size());
    for (int i = meta.methodOffset(); i < meta.methodCount(); ++i)
        if (meta.method(i).methodType() == QMetaMethod::Slot)
            QCOMPARE(meta.method(i).access(), QMetaMethod::Public);
}

void TestControllerSurface::contextProperties_data()
{
    QTest::addColumn<int>("position");
    QTest::addColumn<QVariant>("value");
    QuillonController *owner = controller();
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
    if (value.metaType() == QMetaType::fromType<bool>()) {
        QCOMPARE(published.metaType(), QMetaType::fromType<bool>());
        QCOMPARE(published, value);
    } else {
        QVERIFY(value.value<QObject *>());
        QCOMPARE(published.value<QObject *>(), value.value<QObject *>());
    }
    if (name == "proxy")
        QVERIFY(published.value<QObject *>() != controller()->proxy());
    const QQmlRefPointer<QQmlContextData> data = QQmlContextData::get(root);
    QVERIFY(data->propertyIndex(name) >= 0);
    if (position > 0)
        QVERIFY(data->propertyIndex(name) > data->propertyIndex(ContextOrder.at(position - 1)));
}

void TestControllerSurface::qmlTypes_data()
{
    QTest::addColumn<QString>("module");
    QTest::addColumn<QByteArray>("pointerName");
    QTest::addColumn<int>("pointerType");
    QTest::addColumn<bool>("creatable");
    QTest::newRow("Acquisition") << "Quillon.Acquisition" << QByteArray("Acquisition*")
                                 << qMetaTypeId<Acquisition *>() << true;
    QTest::newRow("Case") << "Quillon.Case" << QByteArray("Case*") << qMetaTypeId<Case *>()
                          << true;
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
    component.setData(QStringLiteral("import %1 1.0\n%2 {}\n").arg(module, element).toUtf8(),
                      QUrl("qrc:/surface-test.qml"));
    QCOMPARE(component.isError(), !creatable);
    if (creatable) {
        std::unique_ptr<QObject> made(component.create());
        QVERIFY(made);
        QCOMPARE(QString::fromLatin1(made->metaObject()->className()), element);
        QVERIFY(!made->parent());
    } else {
        QVERIFY2(component.errorString().contains("Evidence is made by its acquisition"),
                 qPrintable(component.errorString()));
    }
    QCOMPARE(QMetaType::fromName(pointerName).id(), pointerType);
}

void TestControllerSurface::settersSignalChanges_data()
{
    QTest::addColumn<QVariant>("first");
    QTest::addColumn<QVariant>("second");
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
    QSignalSpy changed(owner, property.notifySignal());
    QVERIFY(property.write(owner, first));
    const int afterFirst = original != first || always ? 1 : 0;
    QCOMPARE(changed.size(), afterFirst);
    QCOMPARE(property.read(owner), first);
    QVERIFY(property.write(owner, first));
    QCOMPARE(changed.size(), afterFirst + (always ? 1 : 0));
    QVERIFY(property.write(owner, second));
    QCOMPARE(changed.size(), afterFirst + (always ? 2 : 1));
    QCOMPARE(property.read(owner), second);
    QVERIFY(property.write(owner, original));
}

// Read twice within one second it is the same text, the local time; the
// clock ticks a second apart whether or not anyone reads it.
void TestControllerSurface::timeNowTicks()
{
    const QRegularExpression format("^\\d{4}\\.\\d{2}\\.\\d{2} \\d{2}:\\d{2}:\\d{2}$");
    bool sameSecond = false;
    for (int attempt = 0; attempt < 5 && !sameSecond; ++attempt) {
        const QDateTime before = QDateTime::currentDateTime();
        const QString first = controller()->timeNow();
        const QString second = controller()->timeNow();
        const QDateTime after = QDateTime::currentDateTime();
        if (before.toSecsSinceEpoch() != after.toSecsSinceEpoch())
            continue;
        sameSecond = true;
        QCOMPARE(second, first);
        QVERIFY(format.match(first).hasMatch());
        QCOMPARE(first, before.toString("yyyy.MM.dd hh:mm:ss"));
    }
    QVERIFY(sameSecond);
    const QString earlier = controller()->timeNow();
    QSignalSpy ticks(controller(), &QuillonController::timeNowChanged);
    QVERIFY(ticks.wait(5000));
    QElapsedTimer gap;
    gap.start();
    QVERIFY(ticks.wait(5000));
    QVERIFY2(gap.elapsed() >= 900, qPrintable(QString::number(gap.elapsed())));
    QVERIFY(controller()->timeNow() != earlier);
}

void TestControllerSurface::resolutionOfFirstScreen()
{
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
    QVERIFY(!controller()->caseFiles()->busy());
    QVERIFY(!controller()->integrity()->busy());
    QVERIFY(!controller()->evidenceExportInProgress());
    QVERIFY(!controller()->rejectIfBusy("idleRejectsNothing"));
    QVERIFY(log.messagesContaining("request rejected").isEmpty());
    QVERIFY(!openPopup("messagePopup"));
}

void TestControllerSurface::windowShowsCases()
{
    QCOMPARE(window()->objectName(), QString("quillonWindow"));
    QCOMPARE(window()->title(), "Sablonet " + m_harness->session()->version());
    QCOMPARE(window()->size(), QSize(1250, 700));
    QTRY_VERIFY(cellShowing("Cases", Newest) && cellShowing("Cases", Middle)
                && cellShowing("Cases", Oldest));
    QVERIFY(cellShowing("Cases", "Closed"));
    QVERIFY(saveGrab(window(), "window-three-cases"));
}

// A command forces a row by -1 first: the window answers the second value
// alone, selects it and reports it.
void TestControllerSurface::forcedRowSelectsThroughWindow()
{
    QuillonController *owner = controller();
    owner->caseChanged(-1);
    QCOMPARE(owner->acquisitionModel()->rowCountReal(), 0);
    owner->setSelectedCaseRow(-1);
    QCOMPARE(owner->acquisitionModel()->rowCountReal(), 0);
    owner->setSelectedCaseRow(0);
    QTRY_VERIFY(cellShowing("Acquisitions", WebPage));
    QCOMPARE(owner->acquisitionModel()->rowCountReal(), 1);
    QCOMPARE(findQuickItem(window()->contentItem(), "casesSection")->property("current"),
             QVariant(0));
    owner->setSelectedAcqRow(-1);
    QCOMPARE(owner->evidenceModel()->rowCountReal(), 0);
    owner->setSelectedAcqRow(0);
    QTRY_COMPARE(owner->evidenceModel()->rowCountReal(), 2);
    QCOMPARE(owner->selectedAcquisition()->uid(), WebPage);
    QVERIFY(saveGrab(window(), "forced-rows"));
}

// As the investigator picks: a case without acquisitions, the one with, its
// acquisition, then an evidence row.
void TestControllerSurface::clicksSelect()
{
    QuillonController *owner = controller();
    QVERIFY(click(cellShowing("Cases", Middle)));
    QTRY_COMPARE(owner->acquisitionModel()->rowCountReal(), 0);
    QVERIFY(click(cellShowing("Cases", Newest)));
    QTRY_VERIFY(cellShowing("Acquisitions", WebPage));
    QVERIFY(click(cellShowing("Acquisitions", WebPage)));
    QTRY_COMPARE(owner->evidenceModel()->rowCountReal(), 2);
    const QString evidence = owner->evidenceModel()->data(owner->evidenceModel()->index(0, 0))
                                 .toString();
    QTRY_VERIFY(cellShowing("Evidence", evidence));
    LogCapture log;
    QVERIFY(click(cellShowing("Evidence", evidence)));
    QTRY_VERIFY(owner->selectedEvidence()
                || !log.messagesContaining("evidenceChanged is not available yet").isEmpty());
    QVERIFY(saveGrab(window(), "clicked-rows"));
}

void TestControllerSurface::spinnerShowsStatus()
{
    controller()->setStatus("Taking Acquisition");
    callWindow("openSpinner");
    QTRY_VERIFY(openPopup("spinner"));
    QQuickItem *status = item(openPopup("spinner"), "spinnerStatus");
    QVERIFY(status);
    QCOMPARE(status->property("text").toString(), QString("Taking Acquisition"));
    controller()->setStatus("Reading Cases\n66%");
    QCOMPARE(status->property("text").toString(), QString("Reading Cases\n66%"));
    QTRY_VERIFY(status->isVisible() && status->width() > 0);
    QVERIFY(saveGrab(window(), "spinner"));
    callWindow("closeSpinner");
    QTRY_VERIFY(!openPopup("spinner"));
    // Closing when none is open changes nothing.
    callWindow("closeSpinner");
    QVERIFY(!openPopup("spinner"));
}

void TestControllerSurface::popupFromName_data()
{
    QTest::addColumn<QString>("popup");
    QTest::addColumn<QString>("textItem");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("text");
    QTest::newRow("showMessage")
        << "messagePopup" << "messageText" << "PLEASE WAIT"
        << "Please wait for the case file operation to finish, or cancel it first.";
    QTest::newRow("showAcquisitionWarnings")
        << "acquisitionWarnings" << "warningsText" << "Acquisition warnings"
        << "PCAP Error: the Network traffic dump was not done\nScreenshot 2 is empty";
}

// Called by name with two texts, as the controller calls them; a click on OK
// closes them.
void TestControllerSurface::popupFromName()
{
    QFETCH(QString, popup);
    QFETCH(QString, textItem);
    QFETCH(QString, title);
    QFETCH(QString, text);
    callWindow(QTest::currentDataTag(), {title, text});
    QObject *shown = nullptr;
    QTRY_VERIFY((shown = openPopup(popup)));
    QCOMPARE(shown->property("title").toString(), title);
    QCOMPARE(item(shown, textItem)->property("text").toString(), text);
    QTRY_VERIFY(buttonShowing(shown, "OK"));
    QVERIFY(saveGrab(window(), popup));
    QVERIFY(click(buttonShowing(shown, "OK")));
    QTRY_VERIFY(!openPopup(popup));
}

// From a pool thread the call is queued and reaches the window on its own
// thread.
void TestControllerSurface::messageFromPoolThread()
{
    QQuickWindow *target = window();
    QFuture<bool> invoked = QtConcurrent::run(QThreadPool::globalInstance(), [target] {
        return QMetaObject::invokeMethod(target, "showMessage", Qt::AutoConnection,
                                         Q_ARG(QVariant, QVariant(QString("From a worker"))),
                                         Q_ARG(QVariant, QVariant(QString("queued"))));
    });
    QTRY_VERIFY(invoked.isFinished());
    QVERIFY(invoked.result());
    QObject *message = nullptr;
    QTRY_VERIFY((message = openPopup("messagePopup")));
    QCOMPARE(message->property("title").toString(), QString("From a worker"));
    QCOMPARE(item(message, "messageText")->property("text").toString(), QString("queued"));
    QCOMPARE(message->thread(), QThread::currentThread());
}

// A command whose body comes later says so and closes the spinner QML opened.
void TestControllerSurface::pendingCommandClosesSpinner()
{
    callWindow("openSpinner");
    QTRY_VERIFY(openPopup("spinner"));
    LogCapture log;
    controller()->sampleReport();
    QTRY_VERIFY(!openPopup("spinner"));
    QCOMPARE(log.messagesContaining("sampleReport is not available yet").size(), 1);
}

// Offered after the last open popup closed; nothing without both identifiers.
void TestControllerSurface::reviewOfferWaitsForPopups()
{
    callWindow("showReview", {"", WebPage});
    callWindow("showReview", {Newest, ""});
    QVERIFY(!openPopup("reviewOffer"));
    callWindow("showMessage", {"First", "one"});
    callWindow("showMessage", {"Second", "two"});
    QTRY_COMPARE(window()->property("modalCount").toInt(), 2);
    callWindow("showReview", {Newest, WebPage});
    QVERIFY(!openPopup("reviewOffer"));
    QObject *message = openPopup("messagePopup");
    QVERIFY(click(buttonShowing(message, "OK")));
    QTRY_COMPARE(window()->property("modalCount").toInt(), 1);
    QVERIFY(!openPopup("reviewOffer"));
    QVERIFY(click(buttonShowing(openPopup("messagePopup"), "OK")));
    QObject *offer = nullptr;
    QTRY_VERIFY((offer = openPopup("reviewOffer")));
    QCOMPARE(offer->property("title").toString(), QString("Review required before use"));
    QTRY_VERIFY(buttonShowing(offer, "Review Later") && buttonShowing(offer, "Review Now"));
    QVERIFY(saveGrab(window(), "review-offer"));
    controller()->setStatus("before");
    QVERIFY(click(buttonShowing(offer, "Review Later")));
    QTRY_VERIFY(!openPopup("reviewOffer"));
    QCOMPARE(controller()->status(), QString("before"));

    LogCapture log;
    callWindow("showReview", {Newest, WebPage});
    QTRY_VERIFY((offer = openPopup("reviewOffer")));
    QTRY_VERIFY(buttonShowing(offer, "Review Now"));
    QVERIFY(click(buttonShowing(offer, "Review Now")));
    QTRY_COMPARE(log.messagesContaining("openAcquisitionById is not available yet").size(), 1);
    QCOMPARE(controller()->status(), QString("Preparing Acquisition Review"));
}

void TestControllerSurface::passwordFormsCallBack_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("status");
    QTest::newRow("askOpenPassword") << QStringList() << "openAcuisition"
                                     << "Preparing Acquisition Review";
    QTest::newRow("askDownloadPassword") << QStringList{"/tmp/out"} << "downloadAcquisition"
                                         << "before";
    QTest::newRow("askEvidenceDownloadPassword") << QStringList{"/tmp/out", "E-1"}
                                                 << "downloadEvidence" << "before";
}

// The typed password is hidden and reaches its command on Return; Cancel
// does nothing more.
void TestControllerSurface::passwordFormsCallBack()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, command);
    QFETCH(QString, status);
    const QByteArray function = QTest::currentDataTag();
    const QString called = command + " is not available yet";
    controller()->setStatus("before");
    LogCapture log;
    callWindow(function.constData(), arguments);
    QObject *form = nullptr;
    QTRY_VERIFY((form = openPopup("passwordForm")));
    QQuickItem *field = item(form, "passwordField");
    QVERIFY(field);
    QTRY_VERIFY(field->hasActiveFocus());
    for (const char letter : QByteArray("s3cret"))
        QTest::keyClick(window(), letter);
    QCOMPARE(field->property("text").toString(), QString("s3cret"));
    QCOMPARE(field->property("displayText").toString().contains("s3cret"), false);
    if (function == "askOpenPassword")
        QVERIFY(saveGrab(window(), "password-form"));
    QTest::keyClick(window(), Qt::Key_Return);
    QTRY_COMPARE(log.messagesContaining(called).size(), 1);
    QVERIFY(!openPopup("passwordForm"));
    QCOMPARE(controller()->status(), status);
    closeAllPopups();

    callWindow(function.constData(), arguments);
    QTRY_VERIFY((form = openPopup("passwordForm")));
    QTRY_VERIFY(buttonShowing(form, "Cancel"));
    QVERIFY(click(buttonShowing(form, "Cancel")));
    QTRY_VERIFY(!openPopup("passwordForm"));
    QCOMPARE(log.messagesContaining(called).size(), 1);
}

// Its Cancel goes to the controller until a command hides it; without a
// review window there is no close button.
void TestControllerSurface::reviewSpinnerCancel()
{
    controller()->setStatus("Preparing Acquisition Review");
    callWindow("openReviewSpinner");
    QObject *spinner = nullptr;
    QTRY_VERIFY((spinner = openPopup("reviewSpinner")));
    QCOMPARE(item(spinner, "reviewSpinnerStatus")->property("text").toString(),
             QString("Preparing Acquisition Review"));
    QTRY_VERIFY(item(spinner, "reviewCancelButton")->isVisible());
    QVERIFY(!item(spinner, "closeReviewButton")->isVisible());
    QVERIFY(saveGrab(window(), "review-spinner"));
    callWindow("disableSpinnerCancel");
    QTRY_VERIFY(!item(spinner, "reviewCancelButton")->isVisible());
    callWindow("closeSpinner");
    QTRY_VERIFY(!openPopup("reviewSpinner"));

    LogCapture log;
    callWindow("openReviewSpinner");
    QTRY_VERIFY((spinner = openPopup("reviewSpinner")));
    QTRY_VERIFY(item(spinner, "reviewCancelButton")->isVisible());
    QVERIFY(click(item(spinner, "reviewCancelButton")));
    QTRY_COMPARE(log.messagesContaining("cancelOpenAcquisition is not available yet").size(), 1);
    QTRY_VERIFY(!openPopup("reviewSpinner"));
}

// After its count-down the next address is taken with the spinner; Cancel
// ends the batch instead.
void TestControllerSurface::batchPromptCountsDown()
{
    const QString prompt = "PROCESSED 1 of 3 next url: https://127.0.0.1/second";
    LogCapture log;
    callWindow("showBatchGui", {prompt});
    QObject *batch = nullptr;
    QTRY_VERIFY((batch = openPopup("batchPopup")));
    QCOMPARE(batch->property("prompt").toString(), prompt);
    QVERIFY(saveGrab(window(), "batch-prompt"));
    QTRY_COMPARE_WITH_TIMEOUT(log.messagesContaining("continueBatchNext is not available yet")
                                  .size(), 1, 10000);
    QCOMPARE(controller()->status(), QString("Taking Acquisition"));
    QVERIFY(!openPopup("batchPopup"));
    QVERIFY(log.messagesContaining("clearBatch").isEmpty());

    callWindow("showBatchGui", {prompt});
    QTRY_VERIFY((batch = openPopup("batchPopup")));
    QTRY_VERIFY(buttonShowing(batch, "Cancel"));
    QVERIFY(click(buttonShowing(batch, "Cancel")));
    QTRY_COMPARE(log.messagesContaining("clearBatch is not available yet").size(), 1);
    QVERIFY(!openPopup("batchPopup"));
    QCOMPARE(log.messagesContaining("continueBatchNext is not available yet").size(), 1);
}

// The form opens once the data folder is there, and hands the case it made
// to the controller.
void TestControllerSurface::newCaseFormAddsCase()
{
    LogCapture log;
    QVERIFY(click(findQuickItem(window()->contentItem(), "newCaseButton")));
    QObject *form = nullptr;
    QTRY_VERIFY((form = openPopup("caseForm")));
    QQuickItem *name = item(form, "caseNameField");
    QTRY_VERIFY(name && name->hasActiveFocus());
    for (const char letter : QByteArray("Harbour"))
        QTest::keyClick(window(), letter);
    QCOMPARE(name->property("text").toString(), QString("Harbour"));
    QVERIFY(saveGrab(window(), "new-case-form"));
    QVERIFY(click(buttonShowing(form, "OK")));
    QTRY_VERIFY(!openPopup("caseForm"));
    // Until cases can be made the command says so.
    QTRY_VERIFY(controller()->caseCount() == 4
                || !log.messagesContaining("addCase is not available yet").isEmpty());
}

// Only a selected acquisition that is not corrupted can be reviewed; the
// review opens its spinner and asks for no password.
void TestControllerSurface::reviewOfferedForSoundAcquisition()
{
    QuillonController *owner = controller();
    QQuickItem *review = findQuickItem(window()->contentItem(), "reviewButton");
    QVERIFY(review);
    owner->caseChanged(-1);
    QTRY_VERIFY(!owner->selectedAcquisition());
    QVERIFY(!review->isEnabled());
    QVERIFY(click(cellShowing("Cases", Newest)));
    QTRY_VERIFY(cellShowing("Acquisitions", WebPage));
    QVERIFY(click(cellShowing("Acquisitions", WebPage)));
    QTRY_VERIFY(owner->selectedAcquisition());
    QTRY_VERIFY(review->isEnabled());
    owner->selectedAcquisition()->setCorrupted(true);
    QVERIFY(!review->isEnabled());
    owner->selectedAcquisition()->setCorrupted(false);
    QVERIFY(review->isEnabled());

    LogCapture log;
    QVERIFY(click(review));
    QTRY_COMPARE(log.messagesContaining("openAcuisition is not available yet").size(), 1);
    QCOMPARE(owner->status(), QString("Preparing Acquisition Review"));
    QVERIFY(!openPopup("passwordForm"));
}

// A second controller, the first one gone: in automate mode the automation
// takes the place of the first load, and a window lacking the functions the
// commands call leaves them logged, the commands going on.
void TestControllerSurface::automateWithoutWindowFunctions()
{
    m_harness.reset();
    QTemporaryDir documents;
    QVERIFY(documents.isValid());
    const QString bare = documents.filePath("BareWindow.qml");
    QVERIFY(writeFile(bare, BareWindow));
    CaseManagerHarness::Options options;
    options.automate = "https://127.0.0.1/automated";
    options.documents.insert(QUrl("qrc:/Welcome.qml"), QUrl::fromLocalFile(bare));
    m_harness = std::make_unique<CaseManagerHarness>(options);
    QVERIFY(m_harness->prepare());
    QVERIFY(m_harness->folder()->addCase({Oldest, "EXT-1", "Open", "oldest case", {}}));
    LogCapture log;
    QVERIFY(m_harness->start());
    QVERIFY(window());
    QCOMPARE(log.messagesContaining("startAutomation is not available yet").size(), 1);
    QCOMPARE(log.messagesContaining("The main window has no function closeSpinner").size(), 1);

    QSignalSpy reset(controller()->caseModel(), &QAbstractItemModel::modelReset);
    QSignalSpy status(controller(), &QuillonController::statusChanged);
    // Well past the 100 ms after which a first load would begin.
    QVERIFY(!reset.wait(1500));
    QCOMPARE(status.size(), 0);
    QCOMPARE(controller()->caseCount(), 0);

    controller()->sampleReport();
    QCOMPARE(log.messagesContaining("sampleReport is not available yet").size(), 1);
    QCOMPARE(log.messagesContaining("The main window has no function closeSpinner").size(), 2);
}

int main(int argc, char *argv[])
{
    return runOnOwnXvfb<TestControllerSurface, QApplication>(argc, argv, QSize(1920, 1080));
}

#include "tst_controllersurface.moc"
