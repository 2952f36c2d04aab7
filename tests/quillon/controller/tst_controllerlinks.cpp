#include "controller/quilloncontroller.h"
#include "platform/settings/configuration.h"

#include "casemanagerharness.h"
#include "recordingxdgopen.h"
#include "testfiles.h"
#include "xvfbtestmain.h"

#include "foundation/filesystemutil.h"
#include "foundation/proxy.h"
#include "foundation/systemvars.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QImage>
#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include <functional>
#include <memory>

namespace {

// The dialog as it was drawn, for a person to look at.
bool saveGrab(QWidget *widget, const QString &name)
{
    const QString folder = QStringLiteral(TEST_ARTIFACTS);
    return QDir().mkpath(folder) && widget->grab().save(QDir(folder).filePath(name + ".png"));
}

// What a person sees of the clipboard's content.
enum class ClipboardContent { Text, Image };

} // namespace

Q_DECLARE_METATYPE(ClipboardContent)

// The small commands of the case manager's windows through the real
// controller (one: it holds the splash for eight seconds), with the desktop's
// opener replaced by one that records what it was asked to open.
class TestControllerLinks : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void foldersCreatedThenOpened_data();
    void foldersCreatedThenOpened();
    void clipboardText_data();
    void clipboardText();
    void environmentVariable_data();
    void environmentVariable();
    void duplicateNames_data();
    void duplicateNames();
    void videoDownloader_data();
    void videoDownloader();
    void logo_data();
    void logo();
    void fileChosenInDialog_data();
    void fileChosenInDialog();

private:
    // Made before anything opens an address: Qt keeps the first opener it finds.
    RecordingXdgOpen m_opener;
    std::unique_ptr<CaseManagerHarness> m_harness;
    QuillonController *m_controller = nullptr;
};

void TestControllerLinks::initTestCase()
{
    QVERIFY(m_opener.isValid());
    m_harness = std::make_unique<CaseManagerHarness>();
    QVERIFY(m_harness->prepare());
    QVERIFY(m_harness->start());
    m_controller = m_harness->controller();
}

void TestControllerLinks::cleanupTestCase()
{
    m_harness.reset();
}

// The folder removed first, if any, must be there again when the opener is
// called with the exact address.
void TestControllerLinks::foldersCreatedThenOpened_data()
{
    QTest::addColumn<QByteArray>("command");
    QTest::addColumn<QString>("removed");
    QTest::addColumn<QString>("opened");
    const QString data = m_harness->dataFolder();
    const QString settings = QDir(m_harness->appDataDir()).filePath("config");
    QTest::newRow("data folder") << QByteArray("openDataFolder") << data << data;
    QTest::newRow("logs folder") << QByteArray("openLogsFolder")
                                 << QDir(m_harness->appDataDir()).filePath("log")
                                 << QDir(m_harness->appDataDir()).filePath("log");
    QTest::newRow("domain expander file")
        << QByteArray("openOsintJson") << data << settings + "/osint.user.json";
}

void TestControllerLinks::foldersCreatedThenOpened()
{
    QFETCH(QByteArray, command);
    QFETCH(QString, removed);
    QFETCH(QString, opened);
    QVERIFY(QDir(removed).removeRecursively());
    QVERIFY(!QFileInfo::exists(removed));
    const qsizetype before = m_opener.calls().size();

    QVERIFY(QMetaObject::invokeMethod(m_controller, command.constData()));

    QVERIFY(QFileInfo(removed).isDir());
    QVERIFY(m_opener.waitForCalls(int(before) + 1));
    const QList<QStringList> calls = m_opener.calls();
    QCOMPARE(calls.size(), before + 1);
    QCOMPARE(calls.last(), QStringList{QString::fromUtf8(QUrl::fromLocalFile(opened).toEncoded())});
}

void TestControllerLinks::clipboardText_data()
{
    QTest::addColumn<ClipboardContent>("content");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("read");
    QTest::newRow("text") << ClipboardContent::Text << "EXT-1 Überprüfung ✓"
                          << "EXT-1 Überprüfung ✓";
    QTest::newRow("image") << ClipboardContent::Image << "" << "";
}

void TestControllerLinks::clipboardText()
{
    QFETCH(ClipboardContent, content);
    QFETCH(QString, text);
    QFETCH(QString, read);
    // Something else first, so that a stale value cannot pass.
    QGuiApplication::clipboard()->setText(QStringLiteral("earlier"));
    if (content == ClipboardContent::Text) {
        m_controller->copyToClipboard(text);
        QCOMPARE(QGuiApplication::clipboard()->text(), text);
    } else {
        QImage image(16, 16, QImage::Format_RGB32);
        image.fill(Qt::red);
        QGuiApplication::clipboard()->setImage(image);
    }

    QCOMPARE(m_controller->clipboardText(), read);
}

// Decoded from the variable's bytes as UTF-8; unset reads as the empty text.
void TestControllerLinks::environmentVariable_data()
{
    QTest::addColumn<bool>("set");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("value");
    QTest::newRow("unset") << false << QByteArray() << "";
    QTest::newRow("empty") << true << QByteArray() << "";
    QTest::newRow("wayland") << true << QByteArray("wayland") << "wayland";
    QTest::newRow("UTF-8") << true << QByteArray("Sitzung \xc3\xbc \xe2\x9c\x93")
                           << "Sitzung ü ✓";
}

void TestControllerLinks::environmentVariable()
{
    QFETCH(bool, set);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, value);
    const char *name = "QUILLON_TEST_SESSION_TYPE";
    if (set)
        qputenv(name, bytes);
    else
        qunsetenv(name);

    const QString read = m_controller->getSysVar(QString::fromLatin1(name));

    qunsetenv(name);
    QCOMPARE(read, value);
}

// The proxy editor refuses a second proxy of a name that differs only in
// letter case.
void TestControllerLinks::duplicateNames_data()
{
    QTest::addColumn<QStringList>("listed");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("duplicate");
    const QStringList proxies{"Office", "Home exit"};
    QTest::newRow("same name") << proxies << "Office" << true;
    QTest::newRow("other case") << proxies << "HOME EXIT" << true;
    QTest::newRow("prefix only") << proxies << "Offic" << false;
    QTest::newRow("other name") << proxies << "Lab" << false;
    QTest::newRow("empty list") << QStringList() << "Office" << false;
}

void TestControllerLinks::duplicateNames()
{
    QFETCH(QStringList, listed);
    QFETCH(QString, name);
    QFETCH(bool, duplicate);
    QObject owner;
    QVariantList objects;
    for (const QString &listedName : listed) {
        auto *proxy = new Proxy(QStringLiteral("127.0.0.1"), QStringLiteral("3128"), &owner);
        proxy->setName(listedName);
        objects << QVariant::fromValue<QObject *>(proxy);
    }

    QCOMPARE(m_controller->hasDuplicate(name, objects), duplicate);
}

// The case form offers the video dump only with the downloader in place.
void TestControllerLinks::videoDownloader_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("present");
    const QString tools = QDir(m_harness->home()).filePath("tools");
    QVERIFY(putFile(tools + "/yt-dlp", QByteArray("#!/bin/sh\n")));
    QTest::newRow("installed") << tools + "/yt-dlp" << true;
    QTest::newRow("missing file") << tools + "/yt-dlp-missing" << false;
    QTest::newRow("a folder") << tools << false;
    QTest::newRow("not set") << "" << false;
}

void TestControllerLinks::videoDownloader()
{
    QFETCH(QString, path);
    QFETCH(bool, present);
    m_harness->configuration()->setYtdlpPath(path);
    QCOMPARE(m_harness->configuration()->ytdlpPath(), path);

    QCOMPARE(m_controller->canDumpVideo(), present);
}

// The start-up document's "app_logo" as a data address: an SVG in Base64
// unless the value brings a head of its own.
void TestControllerLinks::logo_data()
{
    QTest::addColumn<QString>("appLogo");
    QTest::addColumn<QString>("address");
    QTest::newRow("bare Base64") << "PHN2Zy8+" << "data:image/svg+xml;base64,PHN2Zy8+";
    QTest::newRow("own header") << "data:image/png;base64,iVBORw0KGgo="
                                << "data:image/png;base64,iVBORw0KGgo=";
}

void TestControllerLinks::logo()
{
    QFETCH(QString, appLogo);
    QFETCH(QString, address);
    const SystemVars::LogosEntryStruct kept = SystemVars::GetInstance()->appLogo;
    SystemVars::readIcon(SystemVars::GetInstance()->appLogo, appLogo);

    const QString read = m_controller->property("logo").toString();

    SystemVars::GetInstance()->appLogo = kept;
    QCOMPARE(read, address);
}

// Qt's own file dialog, used as a person uses it: the name typed and
// confirmed, or the dialog left with Escape.
void TestControllerLinks::fileChosenInDialog_data()
{
    QTest::addColumn<bool>("confirmed");
    QTest::newRow("chosen") << true;
    QTest::newRow("cancelled") << false;
}

void TestControllerLinks::fileChosenInDialog()
{
    QFETCH(bool, confirmed);
    const QString folder = QDir(m_harness->home()).filePath("picked");
    const QString chosen = folder + "/report logo.png";
    QVERIFY(putFile(chosen, QByteArray("png")));
    QVERIFY(putFile(folder + "/report.pdf", QByteArray("pdf")));
    // The dialog opens in the current folder, where the name is typed.
    const QString current = QDir::currentPath();
    QVERIFY(QDir::setCurrent(folder));
    bool answered = false;
    bool grabbed = false;
    // Return until the dialog goes: the first one may only close the
    // completion list that typing opened.
    QTimer answer;
    connect(&answer, &QTimer::timeout, this, [&] {
        auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        auto *name = dialog ? dialog->findChild<QLineEdit *>("fileNameEdit") : nullptr;
        if (!name || !dialog->isVisible())
            return;
        if (!confirmed) {
            if (!answered)
                QTest::keyClick(dialog, Qt::Key_Escape);
        } else if (!answered) {
            QTest::keyClicks(name, QFileInfo(chosen).fileName());
            grabbed = saveGrab(dialog, "file-dialog-name-typed");
        } else {
            QWidget *popup = QApplication::activePopupWidget();
            QTest::keyClick(popup ? popup : name, Qt::Key_Return);
        }
        answered = true;
    });
    answer.start(10);

    const QString selected = m_controller->selectFile();
    QDir::setCurrent(current);

    QVERIFY(answered);
    QCOMPARE(selected, confirmed ? chosen : QString());
    QCOMPARE(grabbed, confirmed);
}

int main(int argc, char *argv[])
{
    return runOnOwnXvfb<TestControllerLinks, QApplication>(argc, argv, QSize(1280, 1024));
}

#include "tst_controllerlinks.moc"
