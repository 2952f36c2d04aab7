/*
 * Pins down the meta-object interface of the acquisition and mirroring classes as text, then
 * exercises part of it from QML. Helper functions turn a QMetaObject into lines for class infos,
 * methods and properties, and the data rows hold the lines expected for each class, so a renamed,
 * reordered or retyped member fails a comparison. The QML tests build an engine and a
 * MobileController per row and run small scripts against the manager it publishes. They share one
 * test bed, whose record of shell commands carries over from test to test.
 */
#include "acquisitionkinds/gstrecorder.h"
#include "acquisitionkinds/mailcontroller.h"
#include "acquisitionkinds/mailtablemodel.h"
#include "acquisitionkinds/mobilecontroller.h"
#include "evidence/mailmessage/mailmessage.h"
#include "mirroring/audiooutput.h"
#include "mirroring/scrcpyconfig.h"
#include "mirroring/scrcpyitem.h"
#include "mirroring/scrcpymanager.h"

#include "logcapture.h"
#include "mirroringtestbed.h"

#include <QMetaClassInfo>
#include <QMetaMethod>
#include <QMetaProperty>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQmlExpression>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

// The test table stores its columns by meta-type, and this lets a column carry the pointer. The
// macro specialises a Qt template, so it has to stand outside any namespace.
Q_DECLARE_METATYPE(const QMetaObject *)

namespace {

constexpr int WaitMs = 30000;

// A class's own members as the meta-object records them, one line each, in
// index order: what QML and connections by name see.
QStringList classInfoLines(const QMetaObject &meta)
{
    QStringList lines;
    // Indices below the offset belong to the base classes. Starting at 0 would list inherited
    // entries as well and tie each row to the Qt classes underneath.
    for (int index = meta.classInfoOffset(); index < meta.classInfoCount(); ++index) {
        const QMetaClassInfo info = meta.classInfo(index);
        lines << QStringLiteral("%1=%2").arg(QLatin1String(info.name()),
                                             QLatin1String(info.value()));
    }
    return lines;
}

QString methodKind(QMetaMethod::MethodType type)
{
    // Every case returns, so the line after the switch is reached only by a value not listed here.
    // It then yields an empty kind, which matches no expected line.
    switch (type) {
    case QMetaMethod::Signal:
        return QStringLiteral("signal");
    case QMetaMethod::Slot:
        return QStringLiteral("slot");
    case QMetaMethod::Method:
        return QStringLiteral("invokable");
    case QMetaMethod::Constructor:
        return QStringLiteral("constructor");
    }
    return QString();
}

// Empty for a public member, the one QML can call.
QString accessPrefix(QMetaMethod::Access access)
{
    // The prefixes carry their own trailing space, so that a public member starts directly with
    // its kind and needs no separator.
    switch (access) {
    case QMetaMethod::Public:
        return QString();
    case QMetaMethod::Protected:
        return QStringLiteral("protected ");
    case QMetaMethod::Private:
        return QStringLiteral("private ");
    }
    return QString();
}

// "slot QString formatDate(QDateTime date)": kind, result, name, typed and named
// arguments; a member QML cannot call says so ("private slot ...").
QStringList methodLines(const QMetaObject &meta)
{
    QStringList lines;
    for (int index = meta.methodOffset(); index < meta.methodCount(); ++index) {
        const QMetaMethod method = meta.method(index);
        const QList<QByteArray> names = method.parameterNames();
        QStringList arguments;
        // A method without parameters skips the loop and ends in "()". value() returns an empty
        // name for a missing index where at() would assert.
        for (int argument = 0; argument < method.parameterCount(); ++argument)
            arguments << QStringLiteral("%1 %2").arg(
                QLatin1String(method.parameterTypeName(argument)),
                QLatin1String(names.value(argument)));
        // All five pieces are filled in by a single arg() call, so a percent sign inside one piece
        // isn't taken for a placeholder. For GstRecorder this gives "private slot void
        // processNewConnection(QLocalSocket* client)".
        lines << QStringLiteral("%1%2 %3 %4(%5)")
                     .arg(accessPrefix(method.access()), methodKind(method.methodType()),
                          QLatin1String(method.typeName()), QLatin1String(method.name()),
                          arguments.join(QStringLiteral(", ")));
    }
    return lines;
}

// "bool canStop READ NOTIFY canStopChanged": type, name and the flags QML relies on.
QStringList propertyLines(const QMetaObject &meta)
{
    QStringList lines;
    for (int index = meta.propertyOffset(); index < meta.propertyCount(); ++index) {
        const QMetaProperty property = meta.property(index);
        // The flags are appended in a fixed order, whatever order the class declares them in, and
        // the expected strings must follow it: READ, WRITE, RESET, NOTIFY with the signal's name,
        // CONSTANT, FINAL. ScrcpyItem's one property becomes "QSize frameSize READ WRITE NOTIFY
        // frameSizeChanged".
        QStringList words{QLatin1String(property.typeName()), QLatin1String(property.name())};
        if (property.isReadable())
            words << QStringLiteral("READ");
        if (property.isWritable())
            words << QStringLiteral("WRITE");
        if (property.isResettable())
            words << QStringLiteral("RESET");
        if (property.hasNotifySignal())
            words << QStringLiteral("NOTIFY") << QLatin1String(property.notifySignal().name());
        if (property.isConstant())
            words << QStringLiteral("CONSTANT");
        if (property.isFinal())
            words << QStringLiteral("FINAL");
        lines << words.join(QLatin1Char(' '));
    }
    return lines;
}

// The manager's writable options: type and name, in declaration order. Each
// has a notify signal and a setter slot named after it.
const QList<QPair<QString, QString>> &managerOptions()
{
    // Built on first use and then shared by reference. Three sets of expected lines come from this
    // one list: change signals, setters and properties. A new option therefore needs one entry
    // here, at the position it has in the class; a misplaced entry fails both the method and the
    // property comparison.
    static const QList<QPair<QString, QString>> options{
        {"bool", "currentlyConnecting"}, {"uint", "bitRateNumeric"},   {"QString", "bitRateUnits"},
        {"int", "maxSizeIndex"},         {"int", "recordFormatIndex"}, {"QString", "recordPath"},
        {"int", "lockOrientationIndex"}, {"bool", "framelessWindow"},  {"bool", "recordScreen"},
        {"bool", "recordBackground"},    {"bool", "reverseConnect"},   {"bool", "showFPS"},
        {"bool", "windowOnTop"},         {"bool", "autoOffScreen"},    {"bool", "keepAlive"},
        {"bool", "simpleMode"},          {"bool", "autoUpdateDevice"}, {"bool", "showToolbar"},
    };
    return options;
}

QStringList managerMethods()
{
    // The order is that of the method indices, signals before slots. The option signals sit
    // between the two fixed groups, and the option setters come last.
    QStringList lines{QStringLiteral("signal void devicesListChanged()"),
                      QStringLiteral("signal void currentDeviceChanged()")};
    for (const auto &option : managerOptions())
        lines << QStringLiteral("signal void %1Changed()").arg(option.second);
    lines << QStringLiteral("signal void deviceConnected(QString serial)")
          << QStringLiteral("signal void deviceDisconnected(QString serial)")
          << QStringLiteral("signal void connectionFailureChanged()")
          << QStringLiteral("slot void listDevices()")
          << QStringLiteral("slot void connectToDevice(ScrcpyItem* item)")
          << QStringLiteral("slot void disconnectFromDevice(QString serial)")
          << QStringLiteral("slot void disconnectFromDevice()");
    for (const auto &option : managerOptions()) {
        // Works on a copy, since the list is const. Only the first letter changes: {"bool",
        // "showFPS"} gives "slot void setShowFPS(bool val)", and bitRateNumeric gives "slot void
        // setBitRateNumeric(uint val)".
        QString capitalised = option.second;
        capitalised[0] = capitalised.at(0).toUpper();
        lines << QStringLiteral("slot void set%1(%2 val)").arg(capitalised, option.first);
    }
    return lines;
}

QStringList managerProperties()
{
    QStringList lines{
        QStringLiteral("QStringList maxSizeArray READ CONSTANT FINAL"),
        QStringLiteral("QStringList devicesList READ NOTIFY devicesListChanged"),
        QStringLiteral("ScrcpyItem* currentDevice READ NOTIFY currentDeviceChanged")};
    // The name is used twice, for the property and for its signal: {"uint", "bitRateNumeric"}
    // gives "uint bitRateNumeric READ WRITE NOTIFY bitRateNumericChanged". None of the options is
    // constant or final.
    for (const auto &option : managerOptions())
        lines << QStringLiteral("%1 %2 READ WRITE NOTIFY %2Changed")
                     .arg(option.first, option.second);
    lines << QStringLiteral("QStringList availableBitRatesUnits READ CONSTANT FINAL")
          << QStringLiteral("QStringList availableOrientations READ CONSTANT FINAL")
          << QStringLiteral("QString connectionFailure READ NOTIFY connectionFailureChanged");
    return lines;
}

// The manager as the mobile controller publishes it to the engine.
QObject *publishedManager(QQmlEngine &engine)
{
    // Yields null if nothing was published under this name, so a MobileController must have been
    // constructed on the engine first.
    return engine.rootContext()
        ->contextProperty(QStringLiteral("ScrcpyManager"))
        .value<QObject *>();
}

bool evaluate(QQmlEngine &engine, const QString &script)
{
    // Evaluated in the root context, where the name ScrcpyManager resolves to the context
    // property. The script's result is dropped; only an error counts, and it is printed because
    // the caller sees no more than false.
    QQmlExpression expression(engine.rootContext(), nullptr, script);
    expression.evaluate();
    if (expression.hasError())
        qWarning().noquote() << expression.error().toString();
    return !expression.hasError();
}

} // namespace

// The meta-object interfaces the acquisition windows and the string-based
// connections of the browser rely on, member by member, and what QML reaches
// through them: the manager as the mobile controller publishes it, through the
// real adb of a test bed of its own.
class TestPublishedInterfaces : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void publishedMembers_data();
    void publishedMembers();
    void castsByName();
    void qmlElements_data();
    void qmlElements();
    void qmlCallReachesOverload_data();
    void qmlCallReachesOverload();
    void qmlWriteGoesThroughSetter_data();
    void qmlWriteGoesThroughSetter();

private:
    // Both folders are declared before the test bed and therefore removed after it is destroyed,
    // so the bed never outlives the folders that settings are directed to.
    QTemporaryDir m_config;
    QTemporaryDir m_settings;
    std::unique_ptr<MirroringTestbed> m_bed;
};

void TestPublishedInterfaces::initTestCase()
{
    QVERIFY(m_config.isValid() && m_settings.isValid());
    // Before the mirroring settings are first read: the process keeps that folder.
    qputenv("QTSCRCPY_CONFIG_PATH", QFile::encodeName(m_config.path()));
    // setPath() has no effect on QSettings objects that already exist, so it comes before the test
    // bed and every controller. Both formats are redirected to keep the tests away from the
    // settings of the user who runs them.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_settings.path());
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, m_settings.path());
    m_bed = std::make_unique<MirroringTestbed>(QStringLiteral(SNDCPY_FOLDER));
    QVERIFY2(m_bed->isValid(), qPrintable(m_bed->error()));
}

void TestPublishedInterfaces::publishedMembers_data()
{
    // The row's tag serves as a sixth column: publishedMembers() compares it with the class name,
    // so a row must be named exactly after its class.
    QTest::addColumn<const QMetaObject *>("meta");
    QTest::addColumn<QByteArray>("base");
    QTest::addColumn<QStringList>("classInfos");
    QTest::addColumn<QStringList>("methods");
    QTest::addColumn<QStringList>("properties");

    QTest::newRow("AudioOutput") << &AudioOutput::staticMetaObject << QByteArray("QObject")
                                 << QStringList() << QStringList{"signal void connectTo(int port)"}
                                 << QStringList();
    // Members are compared as text, so each name has to match the class letter by letter,
    // proceessData included. Private slots are listed too, because connections by name can reach
    // them.
    QTest::newRow("GstRecorder") << &GstRecorder::staticMetaObject << QByteArray("QObject")
                                 << QStringList()
                                 << QStringList{
                                        "signal void frameCome()",
                                        "signal void recordingFailed()",
                                        "signal void recordingFinished()",
                                        "private slot void processNewConnection(QLocalSocket* client)",
                                        "private slot void proceessData()",
                                    }
                                 << QStringList();
    QTest::newRow("MailController")
        << &MailController::staticMetaObject << QByteArray("QObject") << QStringList()
        << QStringList{
               "signal void progressChanged()",
               "signal void canStopChanged()",
               "signal void stopRequestedChanged()",
               "signal void cancelModeChanged()",
               "signal void beforeChanged()",
               "signal void sinceChanged()",
               "signal void statusChanged()",
               "signal void selectedChanged()",
               "signal void modelChanged()",
               "slot void take(QVariant window)",
               "slot void search(QVariant window)",
               "slot void selectAll()",
               "slot void requestStop()",
               "slot QString formatDate(QDateTime date)",
           }
        << QStringList{
               "QDateTime since READ WRITE NOTIFY sinceChanged",
               "QDateTime before READ WRITE NOTIFY beforeChanged",
               "TableViewModel* model READ WRITE NOTIFY modelChanged",
               "QString status READ NOTIFY statusChanged",
               "QString selected READ NOTIFY selectedChanged",
               "QString progress READ WRITE NOTIFY progressChanged",
               "bool canStop READ NOTIFY canStopChanged",
               "bool stopRequested READ NOTIFY stopRequestedChanged",
               "bool cancelMode READ NOTIFY cancelModeChanged",
           };
    // These three classes add no members of their own to QObject's. A first signal, slot or
    // property in one of them fails its row until the member is listed.
    for (const QMetaObject *meta :
         {&MailMessage::staticMetaObject, &MobileController::staticMetaObject,
          &ScrcpyConfig::staticMetaObject})
        QTest::newRow(meta->className())
            << meta << QByteArray("QObject") << QStringList() << QStringList() << QStringList();
    // The base is TableModel, so members inherited from it stay out of this row.
    QTest::newRow("MailTableModel")
        << &MailTableModel::staticMetaObject << QByteArray("TableModel") << QStringList()
        << QStringList{"slot void select(int row)"} << QStringList();
    QTest::newRow("ScrcpyItem")
        << &ScrcpyItem::staticMetaObject << QByteArray("QQuickFramebufferObject")
        << QStringList{"QML.Element=auto"}
        << QStringList{
               "signal void frameSizeChanged()",
               "invokable void updateTextures(quint8* dataY, quint8* dataU, quint8* dataV, "
               "uint linesizeY, uint linesizeU, uint linesizeV)",
           }
        << QStringList{"QSize frameSize READ WRITE NOTIFY frameSizeChanged"};
    // The class infos mark the type as a QML singleton, while qmlElements() checks that the module
    // doesn't offer it as a type.
    QTest::newRow("ScrcpyManager") << &ScrcpyManager::staticMetaObject << QByteArray("QObject")
                                   << QStringList{"QML.Element=auto", "QML.Singleton=true"}
                                   << managerMethods() << managerProperties();
}

// Exactly these members, in this order, with these types and flags.
void TestPublishedInterfaces::publishedMembers()
{
    QFETCH(const QMetaObject *, meta);
    QFETCH(QByteArray, base);
    QFETCH(QStringList, classInfos);
    QFETCH(QStringList, methods);
    QFETCH(QStringList, properties);

    QCOMPARE(QByteArray(meta->className()), QByteArray(QTest::currentDataTag()));
    // Checked on its own, since the next line dereferences the pointer and a class without a base
    // has none.
    QVERIFY(meta->superClass());
    QCOMPARE(QByteArray(meta->superClass()->className()), base);
    QCOMPARE(classInfoLines(*meta), classInfos);
    QCOMPARE(methodLines(*meta), methods);
    QCOMPARE(propertyLines(*meta), properties);
    // The count includes inherited enumerators, so the offset is subtracted to leave the class's
    // own. Constructors aren't inherited, and their count needs no such correction.
    QCOMPARE(meta->enumeratorCount() - meta->enumeratorOffset(), 0);
    QCOMPARE(meta->constructorCount(), 0);
}

// A cast by class name answers for the second base of the screen item with
// that base's own sub-object, and for the mail table's generic base.
void TestPublishedInterfaces::castsByName()
{
    ScrcpyItem item;
    QObject *itemObject = &item;
    // The static cast moves the pointer to the observer part of the item, which is the address a
    // correct cast by name must return.
    void *observer = static_cast<qsc::DeviceObserver *>(&item);
    // Makes the next comparison meaningful: if the two addresses were equal, a cast that merely
    // returned the start of the object would pass as well.
    QVERIFY(observer != static_cast<void *>(itemObject));
    QCOMPARE(itemObject->qt_metacast("qsc::DeviceObserver"), observer);
    QCOMPARE(itemObject->qt_metacast("QQuickFramebufferObject"), static_cast<void *>(&item));

    // Declared before the table, which is given its address, and so destroyed after it.
    QList<QObject *> messages;
    MailTableModel table(&messages);
    QObject *tableObject = &table;
    QCOMPARE(tableObject->qt_metacast("MailTableModel"), static_cast<void *>(&table));
    QCOMPARE(tableObject->qt_metacast("TableModel"),
             static_cast<void *>(static_cast<TableModel *>(&table)));
    // A class name that isn't among the bases must give null, not a pointer to the wrong part.
    QVERIFY(!tableObject->qt_metacast("qsc::DeviceObserver"));
}

void TestPublishedInterfaces::qmlElements_data()
{
    QTest::addColumn<QByteArray>("element");
    QTest::addColumn<bool>("creatable");

    QTest::newRow("the screen item") << QByteArray("ScrcpyItem") << true;
    // Reached only through the one instance the controller publishes.
    QTest::newRow("the manager") << QByteArray("ScrcpyManager") << false;
}

// What the mobile controller registers in the module "ScrcpyItem" 1.0.
void TestPublishedInterfaces::qmlElements()
{
    QFETCH(QByteArray, element);
    QFETCH(bool, creatable);
    QQmlEngine engine;
    // Constructing the controller is what registers the module, so it has to happen before the
    // component compiles its import.
    MobileController mobile(&engine, m_bed->serial(), QString());
    QQmlComponent component(&engine);
    component.setData("import ScrcpyItem 1.0\n" + element + " {}\n", QUrl());

    // An unknown type leaves the component in an error state; create() is then skipped and the
    // object stays null. Declared after the engine, the object is also destroyed before it.
    std::unique_ptr<QObject> object(component.isReady() ? component.create() : nullptr);

    QCOMPARE(bool(object), creatable);
    if (creatable)
        QCOMPARE(QByteArray(object->metaObject()->className()), element);
    else
        QVERIFY2(component.errorString().contains(element + " is not a type"),
                 qPrintable(component.errorString()));
}

void TestPublishedInterfaces::qmlCallReachesOverload_data()
{
    // The text is pasted between the parentheses of the call. The serial therefore brings its own
    // quotes, to be a string in the script, while an empty text makes the call without arguments.
    QTest::addColumn<QString>("arguments");
    QTest::addColumn<QStringList>("logged");

    // Without a connection the serial's overload reports that it found none;
    // the other one has no current item to end and does nothing.
    QTest::newRow("with the serial")
        << QStringLiteral("\"%1\"").arg(m_bed->serial())
        << QStringList{"[ScrcpyManager] No device was disconnected (maybe not found?)."};
    QTest::newRow("without argument") << QString() << QStringList();
}

void TestPublishedInterfaces::qmlCallReachesOverload()
{
    QFETCH(QString, arguments);
    QFETCH(QStringList, logged);
    QQmlEngine engine;
    MobileController mobile(&engine, m_bed->serial(), QString());
    const QStringList uninstallWords{"pm ", "uninstall", ScrcpyManager::AudioPackage};
    // The bed remembers commands from earlier tests, so an uninstall seen before the call would
    // prove nothing. The state is taken here and must be false in the row that expects the
    // command; a test added ahead of this one must not cause an uninstall.
    const bool uninstalledBefore =
        MirroringTestbed::ranShellCommand(m_bed->device(), uninstallWords);
    // Opened after the controller exists, to keep messages from its construction out of the
    // comparison.
    LogCapture log;

    QVERIFY(evaluate(engine,
                     QStringLiteral("ScrcpyManager.disconnectFromDevice(%1)").arg(arguments)));

    // Compares the whole list, so the row without argument also fails if the manager logs anything
    // at all.
    QCOMPARE(log.messagesContaining(QStringLiteral("[ScrcpyManager]")), logged);
    // The serial's overload removes the audio app from that device.
    if (!logged.isEmpty()) {
        QVERIFY(!uninstalledBefore);
        // The command travels through adb and arrives some time after the call has returned, hence
        // the polling.
        QTRY_VERIFY_WITH_TIMEOUT(
            MirroringTestbed::ranShellCommand(m_bed->device(), uninstallWords), WaitMs);
    }
}

void TestPublishedInterfaces::qmlWriteGoesThroughSetter_data()
{
    QTest::addColumn<QString>("write");

    // Both scripts get the same number, for example "ScrcpyManager.bitRateNumeric = 15" and
    // "ScrcpyManager.setBitRateNumeric(15)".
    QTest::newRow("assignment") << QStringLiteral("ScrcpyManager.bitRateNumeric = %1");
    QTest::newRow("setter call") << QStringLiteral("ScrcpyManager.setBitRateNumeric(%1)");
}

// Both store the value and signal once; the same value again signals nothing.
void TestPublishedInterfaces::qmlWriteGoesThroughSetter()
{
    QFETCH(QString, write);
    QQmlEngine engine;
    MobileController mobile(&engine, m_bed->serial(), QString());
    auto *manager = qobject_cast<ScrcpyManager *>(publishedManager(engine));
    QVERIFY(manager);
    // Derived from the current value so that the first write is a real change, whatever the
    // default is or an earlier row stored: 8 would become 15. A fixed number could equal the
    // stored one, and then no signal would come.
    const uint value = manager->bitRateNumeric() + 7;
    QSignalSpy changed(manager, &ScrcpyManager::bitRateNumericChanged);

    // Run twice on purpose. The first write must signal and the second, with an equal value, must
    // not; a setter without that comparison would bring the count to 2.
    QVERIFY(evaluate(engine, write.arg(value)));
    QVERIFY(evaluate(engine, write.arg(value)));

    QCOMPARE(manager->bitRateNumeric(), value);
    QCOMPARE(changed.count(), 1);
}

QTEST_MAIN(TestPublishedInterfaces)
#include "tst_publishedinterfaces.moc"
