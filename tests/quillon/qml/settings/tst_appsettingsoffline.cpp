#include "casemanagerharness.h"
#include "casemanagerpagedriver.h"
#include "toolreleaseserver.h"
#include "toolruntimefixture.h"
#include "videomodulesetup.h"
#include "xvfbtestmain.h"

#include "controller/quilloncontroller.h"
#include "platform/settings/configuration.h"
#include "video/ytdlpupdater.h"

#include <QApplication>
#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

// The settings window's module column where the online services are off, as
// a deployment leaves them by default: each opening's check reads the
// installed module and sends nothing (the release sites of the test's own
// count no request), and nothing can be updated.
class TestAppSettingsOffline : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void openingsSendNoRequest();

private:
    QString text(const QString &name) const
    {
        return m_page->item(name)->property("text").toString();
    }

    QTemporaryDir m_settingsFolder;
    std::unique_ptr<ToolReleaseServer> m_releases;
    std::unique_ptr<CaseManagerHarness> m_harness;
    std::unique_ptr<CaseManagerPageDriver> m_page;
};

void TestAppSettingsOffline::initTestCase()
{
    ToolReleaseServer::useSettingsFolder(m_settingsFolder.path());
    m_releases = std::make_unique<ToolReleaseServer>();
    QVERIFY(m_releases->start());
    m_releases->publish(ToolRuntimeFixture::videoRelease(true));
    m_harness = std::make_unique<CaseManagerHarness>();
    QVERIFY(m_harness->prepare());
    installOlderVideoModule();
    QVERIFY(m_harness->start());
    QVERIFY(!m_harness->configuration()->deployment().online);
    QTRY_VERIFY(m_harness->mainWindow()->isExposed());
    m_page = std::make_unique<CaseManagerPageDriver>(*m_harness);
}

void TestAppSettingsOffline::openingsSendNoRequest()
{
    YtDlpUpdater *updater = m_harness->controller()->findChild<YtDlpUpdater *>();
    for (int opening = 0; opening < 2; ++opening) {
        QMetaObject::invokeMethod(m_harness->mainWindow(), "settings");
        QPointer<QObject> settings = m_page->popup("appSettings");
        QVERIFY(settings);
        QTRY_VERIFY(!updater->busy());
        QCOMPARE(text("settingsModuleVersions"),
                 "Current: " + videoModuleVersions(false) + "  Latest: -");
        QCOMPARE(text("settingsModuleStatus"), offlineModuleStatus());
        QQuickItem *update = m_page->item("settingsModuleUpdate");
        QCOMPARE(update->property("text").toString(), QString("Update"));
        QVERIFY(!update->isEnabled());
        updater->update();
        QVERIFY(!updater->busy());
        if (opening == 0)
            QVERIFY(m_page->grab("settings-module-offline"));
        QVERIFY(m_page->click(m_page->item("settingsClose")));
        QTRY_VERIFY(!settings);
    }
    QCOMPARE(m_releases->http().requests().size(), 0);
}

int main(int argc, char **argv)
{
    return runOnOwnXvfb<TestAppSettingsOffline, QApplication>(argc, argv, QSize(1280, 1024));
}

#include "tst_appsettingsoffline.moc"
