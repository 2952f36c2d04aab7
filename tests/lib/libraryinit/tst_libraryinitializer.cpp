#include "norvalib.h"
#include "qmlunitregistry.h"

#include <QFile>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QTest>
#include <QTranslator>
#include <QUrl>
#include <private/qqmlcomponent_p.h>
#include <private/qqmlmetatype_p.h>
#include <private/qv4executablecompilationunit_p.h>

namespace {

// The unit the engine's cache hooks give for a URL, null when none answers.
const QQmlPrivate::CachedQmlUnit *cachedUnit(const QUrl &url)
{
    QQmlMetaType::CachedUnitLookupError status = QQmlMetaType::CachedUnitLookupError::NoError;
    const QQmlPrivate::CachedQmlUnit *unit = QQmlMetaType::findCachedCompilationUnit(url, &status);
    return status == QQmlMetaType::CachedUnitLookupError::NoError ? unit : nullptr;
}

void registerHook()
{
    QQmlPrivate::RegisterQmlUnitCacheHook registration;
    registration.structVersion = 0;
    registration.lookupCachedQmlUnit = &QmlUnitRegistry::lookup;
    QQmlPrivate::qmlregister(QQmlPrivate::QmlUnitCacheHookRegistration, &registration);
}

void unregisterHook()
{
    QQmlPrivate::qmlunregister(QQmlPrivate::QmlUnitCacheHookRegistration,
                               quintptr(&QmlUnitRegistry::lookup));
}

const QUrl menuUrl(QStringLiteral("qrc:/NorvaSecurityMenu.qml"));

} // namespace

class TestLibraryInitializer : public QObject
{
    Q_OBJECT

private slots:
    void laterCallsRegisterNothing();
    void documentsRunCompiledCode_data();
    void documentsRunCompiledCode();
    void documentFromElsewhereCompilesItsSource_data();
    void documentFromElsewhereCompilesItsSource();
    void scriptsAreCompiledBesideTheirSources_data();
    void scriptsAreCompiledBesideTheirSources();
    void lookupOfUrls_data();
    void lookupOfUrls();
    void translationsLoad_data();
    void translationsLoad();
};

void TestLibraryInitializer::laterCallsRegisterNothing()
{
    QCOMPARE(initializeLibrary(), 1);
    QCOMPARE(initializeLibrary(), 1);
    QVERIFY(cachedUnit(menuUrl));
    QVERIFY(QFile::exists(QStringLiteral(":/NorvaSecurityMenu.qml")));

    // With the hook taken away, a further call must not put it back: the
    // registration happened once, at the library's load or its first call.
    unregisterHook();
    QVERIFY(!cachedUnit(menuUrl));
    QCOMPARE(initializeLibrary(), 1);
    const bool registeredAgain = cachedUnit(menuUrl) != nullptr;
    registerHook();
    QVERIFY(!registeredAgain);
    QVERIFY(cachedUnit(menuUrl));
}

void TestLibraryInitializer::documentsRunCompiledCode_data()
{
    QTest::addColumn<QString>("path");
    for (const char *path :
         {"/rules/RuleManagerView.qml", "/NorvaSecurityActionFeedback.qml",
          "/NorvaSecurityContextMenuItem.qml", "/NorvaSecurityDialogPalette.qml",
          "/NorvaSecurityInvestigationDialog.qml", "/NorvaSecurityMenu.qml",
          "/NorvaSecurityMenuItem.qml", "/NorvaSecurityMenuSeparator.qml",
          "/NorvaSecurityScrollBar.qml", "/NorvaSecuritySubMenuItem.qml",
          "/NorvaSecurityTextArea.qml", "/NorvaSecurityTextContextMenu.qml",
          "/NorvaSecurityTransformDialog.qml"})
        QTest::newRow(path) << QString::fromLatin1(path);
}

void TestLibraryInitializer::documentsRunCompiledCode()
{
    QFETCH(QString, path);
    initializeLibrary();
    const QUrl url(QStringLiteral("qrc:") + path);
    QVERIFY2(QFile::exists(QLatin1Char(':') + path), "the source stays in the resources");
    const QQmlPrivate::CachedQmlUnit *unit = cachedUnit(url);
    QVERIFY(unit);

    QQmlEngine engine;
    QQmlComponent component(&engine, url);
    QVERIFY2(component.isReady(), qPrintable(component.errorString()));
    QVERIFY(component.errors().isEmpty());
    // The engine took the compiled unit itself, not one it compiled from the source.
    const auto &compiled = QQmlComponentPrivate::get(&component)->compilationUnit;
    QVERIFY(compiled);
    QCOMPARE(static_cast<const void *>(compiled->unitData()),
             static_cast<const void *>(unit->qmlData));
}

void TestLibraryInitializer::documentFromElsewhereCompilesItsSource_data()
{
    QTest::addColumn<QString>("url");
    QTest::newRow("file scheme") << "file:///NorvaSecurityMenu.qml";
    QTest::newRow("unknown qrc path") << "qrc:/NorvaSecurityUnknown.qml";
}

void TestLibraryInitializer::documentFromElsewhereCompilesItsSource()
{
    QFETCH(QString, url);
    initializeLibrary();
    QVERIFY(!cachedUnit(QUrl(url)));
    QQmlEngine engine;
    QQmlComponent component(&engine);
    component.setData("import QtQuick\nItem {}\n", QUrl(url));
    QVERIFY2(component.isReady(), qPrintable(component.errorString()));
    const auto &compiled = QQmlComponentPrivate::get(&component)->compilationUnit;
    QVERIFY(compiled);
    QVERIFY(static_cast<const void *>(compiled->unitData())
            != static_cast<const void *>(cachedUnit(menuUrl)->qmlData));
}

void TestLibraryInitializer::scriptsAreCompiledBesideTheirSources_data()
{
    QTest::addColumn<QString>("path");
    for (const char *path :
         {"/xapt-body-transform.js", "/xapt-click-hook.js", "/xapt-cookieaccess-hook.js",
          "/xapt-dommutation-hook.js", "/xapt-error-hook.js", "/xapt-fetch-hook.js",
          "/xapt-fileupload-hook.js", "/xapt-formsubmit-hook.js",
          "/xapt-storageaccess-hook.js", "/xapt-webchannel-bridge.js", "/xapt-xhr-hook.js"})
        QTest::newRow(path) << QString::fromLatin1(path);
}

void TestLibraryInitializer::scriptsAreCompiledBesideTheirSources()
{
    QFETCH(QString, path);
    initializeLibrary();
    QFile source(QLatin1Char(':') + path);
    QVERIFY(source.open(QIODevice::ReadOnly));
    QVERIFY(!source.readAll().isEmpty());
    QVERIFY(cachedUnit(QUrl(QStringLiteral("qrc:") + path)));
}

void TestLibraryInitializer::lookupOfUrls_data()
{
    // The document whose unit a URL gets; none for no unit.
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("document");
    const QString menu = QStringLiteral("/NorvaSecurityMenu.qml");
    QTest::newRow("qrc path") << "qrc:/NorvaSecurityMenu.qml" << menu;
    QTest::newRow("empty authority") << "qrc:///NorvaSecurityMenu.qml" << menu;
    QTest::newRow("no leading slash") << "qrc:NorvaSecurityMenu.qml" << menu;
    QTest::newRow("dot segment") << "qrc:/./NorvaSecurityMenu.qml" << menu;
    QTest::newRow("dot-dot segment") << "qrc:/img/../NorvaSecurityMenu.qml" << menu;
    QTest::newRow("doubled slashes") << "qrc:///img//..//NorvaSecurityMenu.qml" << menu;
    QTest::newRow("percent-encoded") << "qrc:/Norva%53ecurity%4Denu.qml" << menu;
    QTest::newRow("capital scheme") << "QRC:/NorvaSecurityMenu.qml" << menu;
    QTest::newRow("folder path") << "qrc:/rules/./RuleManagerView.qml"
                                 << "/rules/RuleManagerView.qml";
    QTest::newRow("file scheme") << "file:///NorvaSecurityMenu.qml" << QString();
    QTest::newRow("https scheme") << "https://example.org/NorvaSecurityMenu.qml" << QString();
    QTest::newRow("no scheme") << "/NorvaSecurityMenu.qml" << QString();
    QTest::newRow("unknown path") << "qrc:/NorvaSecurityUnknown.qml" << QString();
    QTest::newRow("other folder") << "qrc:/rules/NorvaSecurityMenu.qml" << QString();
    QTest::newRow("image") << "qrc:/img/security-shield.svg" << QString();
    QTest::newRow("root") << "qrc:/" << QString();
    QTest::newRow("other case") << "qrc:/norvasecuritymenu.qml" << QString();
}

void TestLibraryInitializer::lookupOfUrls()
{
    QFETCH(QString, url);
    QFETCH(QString, document);
    initializeLibrary();
    const QQmlPrivate::CachedQmlUnit *unit = cachedUnit(QUrl(url));
    if (document.isEmpty()) {
        QVERIFY(!unit);
        return;
    }
    QVERIFY(unit);
    QCOMPARE(unit, cachedUnit(QUrl(QStringLiteral("qrc:") + document)));
}

void TestLibraryInitializer::translationsLoad_data()
{
    QTest::addColumn<QString>("language");
    for (const char *language : {"ar", "de", "en", "es", "fr", "hi", "it", "lt", "pt", "ro", "zh"})
        QTest::newRow(language) << QString::fromLatin1(language);
}

void TestLibraryInitializer::translationsLoad()
{
    QFETCH(QString, language);
    initializeLibrary();
    QTranslator translator;
    QVERIFY(translator.load(QStringLiteral(":/translations/lib_%1.qm").arg(language)));
}

QTEST_MAIN(TestLibraryInitializer)
#include "tst_libraryinitializer.moc"
