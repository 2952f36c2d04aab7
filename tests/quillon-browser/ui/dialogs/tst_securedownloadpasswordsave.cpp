/*
 * Drives the password dialog with key and mouse events against a controller opened on a review
 * session, then checks the saved file, the failure text and the calls made for a save path. One
 * fixture, archive and controller serve the whole run, while each case gets a new script and a new
 * window. A case starts its log capture before it types, and searches logs and files for the
 * password as its last step, once the controller offers the archive again.
 */
#include "controller/quillon.h"

#include "enginetestsupport.h"
#include "logcapture.h"
#include "messageboxanswerer.h"
#include "quillonfixture.h"
#include "reviewableacquisition.h"
#include "scriptedreviewdialogs.h"
#include "securedownloadarchive.h"
#include "testfiles.h"

#include <QDir>
#include <QDirIterator>
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQmlComponent>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using Call = ScriptedReviewDialogs::Call;
using namespace SecureDownloadArchive;

namespace {

// The review window as far as the dialog relies on it: one dialog for the window's life,
// opened only for a file the controller offers, its confirmation handed to the controller,
// the controller's failure texts kept for showing.
const QByteArray ReviewOwner = R"(
import QtQuick
import QtQuick.Window

Window {
    id: review
    property string failure: ""
    width: 640
    height: 420
    visible: true

    function openFor(path) {
        if (quillon.canDownloadUnencrypted(path))
            dialog.openForFile(path)
    }

    SecureDownloadPassword {
        id: dialog
        objectName: "secureDownloadPassword"
        onConfirmed: (path, password) => quillon.saveUnencryptedFileAs(path, password)
    }

    Connections {
        target: quillon
        function onSecureDownloadExportFailed(message) { review.failure = message }
    }
}
)";

} // namespace

// The password dialog in a review session, typed into as the investigator does: the password
// reaches the controller's real decrypted save of a 7z secure download, and no log line,
// setting or file of the session ever holds it.
class TestSecureDownloadPasswordSave : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void typedPasswordSavesTheOriginal();
    void wrongPasswordGivesTheFailureText();
    void cancelHandsOverNothing();

private:
    QString archive() const
    {
        return m_fixture->acquisitionFolder()
               + QStringLiteral("/Evidences/20261217-090500000UTC-report.7z");
    }
    QQuickItem *dialogItem(const char *objectName) const;
    // Opens the dialog for the archive and types the password into its focused field.
    bool openAndType(const QString &password);
    void clickButton(const char *objectName);
    bool waitForEnd() const;
    // The files of the session's home and the destination folder holding the text, in UTF-8
    // or UTF-16.
    QStringList filesHolding(const QString &text) const;
    void verifyNowhere(const QString &password, const LogCapture &log) const;

    std::unique_ptr<QuillonFixture> m_fixture;
    // Comes from m_fixture->open() and is not deleted by this class.
    Quillon *m_quillon = nullptr;
    // Shared with the dialogs object the controller takes over, so a case can still add save paths
    // and read the recorded calls.
    std::shared_ptr<ScriptedReviewDialogs::Script> m_script;
    std::unique_ptr<QQuickWindow> m_window;
    // Found inside m_window, so it is valid only until cleanup() resets that window.
    QObject *m_dialog = nullptr;
    QTemporaryDir m_outside;
};

void TestSecureDownloadPasswordSave::initTestCase()
{
    m_fixture = std::make_unique<QuillonFixture>(QuillonFixture::Kind::Review);
    QVERIFY(m_fixture->isValid());
    QVERIFY(writeReviewableAcquisitionDatabase(
        m_fixture->databasePath(), {QString::fromLatin1(QuillonFixture::AcquisitionId)}));
    QVERIFY(QDir().mkpath(m_fixture->acquisitionFolder() + QStringLiteral("/Evidences")));
    QVERIFY(write(archive()));
    // Debug logging on: every line the controller can write is written.
    m_quillon = m_fixture->open(true);
    QVERIFY(m_quillon);
}

void TestSecureDownloadPasswordSave::cleanupTestCase()
{
    // The window goes before the fixture, because it was created in the fixture's QML engine and
    // its bindings use `quillon`.
    m_window.reset();
    m_fixture.reset();
    QGuiApplication::setQuitOnLastWindowClosed(true);
}

void TestSecureDownloadPasswordSave::init()
{
    m_script = std::make_shared<ScriptedReviewDialogs::Script>();
    // The controller outlives the cases, so its dialogs are replaced for each one; paths and calls
    // left by an earlier case do not carry over.
    m_quillon->setReviewDialogs(std::make_unique<ScriptedReviewDialogs>(m_script));
    QQmlComponent component(m_fixture->engine());
    // The URL gives the text a base folder: SecureDownloadPassword comes from none of its imports,
    // so QML looks for it beside this address.
    component.setData(ReviewOwner, QUrl(QStringLiteral("qrc:/ReviewOwner.qml")));
    m_window.reset(qobject_cast<QQuickWindow *>(component.create()));
    QVERIFY2(m_window, qPrintable(component.errorString()));
    m_dialog = m_window->findChild<QObject *>(QStringLiteral("secureDownloadPassword"));
    QVERIFY(m_dialog);
    m_window->requestActivate();
    // openAndType() depends on keyboard focus, so a case starts only once the window is active.
    QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
}

void TestSecureDownloadPasswordSave::cleanup()
{
    m_window.reset();
}

QQuickItem *TestSecureDownloadPasswordSave::dialogItem(const char *objectName) const
{
    return m_dialog->findChild<QQuickItem *>(QString::fromLatin1(objectName));
}

bool TestSecureDownloadPasswordSave::openAndType(const QString &password)
{
    QMetaObject::invokeMethod(m_window.get(), "openFor", Q_ARG(QVariant, archive()));
    QQuickItem *field = dialogItem("secureDownloadPasswordField");
    // openFor() does nothing for a file the controller does not offer; the field then gets no
    // focus, and the wait runs out and returns false.
    if (!field || !QTest::qWaitFor([field] { return field->hasActiveFocus(); }))
        return false;
    // toLatin1() turns a character outside Latin-1 into 0, so the passwords typed here have to
    // stay within that set. The comparison at the end returns false if the field holds anything
    // else.
    for (const QChar character : password)
        QTest::keyClick(m_window.get(), character.toLatin1());
    return field->property("text").toString() == password;
}

void TestSecureDownloadPasswordSave::clickButton(const char *objectName)
{
    QQuickItem *button = dialogItem(objectName);
    QVERIFY(button);
    // mouseClick() takes window coordinates, so the button's centre is mapped out of its own: an
    // 80 by 30 button at (100, 200) in the scene is clicked at (140, 215).
    const QPointF centre = button->mapToScene(QPointF(button->width() / 2, button->height() / 2));
    QTest::mouseClick(m_window.get(), Qt::LeftButton, {}, centre.toPoint());
}

bool TestSecureDownloadPasswordSave::waitForEnd() const
{
    // The end is read from the controller offering the archive again, polled for up to 30 seconds;
    // it serves for a finished save and a failed one alike.
    return QTest::qWaitFor([this] { return m_quillon->canDownloadUnencrypted(archive()); },
                           30000);
}

QStringList TestSecureDownloadPasswordSave::filesHolding(const QString &text) const
{
    const QByteArray utf8 = text.toUtf8();
    // size() counts 16-bit units, so it is multiplied to get bytes: the 14 characters of "battery
    // staple" make 28 bytes, in the machine's byte order and without a byte order mark.
    const QByteArray utf16(reinterpret_cast<const char *>(text.utf16()),
                           text.size() * int(sizeof(char16_t)));
    QStringList holding;
    for (const QString &folder : {m_fixture->home(), m_outside.path()}) {
        // QDirIterator passes over hidden files unless asked for them, and a password left in one
        // has to be found too.
        QDirIterator files(folder, QDir::Files | QDir::Hidden | QDir::System,
                           QDirIterator::Subdirectories);
        while (files.hasNext()) {
            const QString path = files.next();
            const QByteArray bytes = readFile(path);
            if (bytes.contains(utf8) || bytes.contains(utf16))
                holding << path;
        }
    }
    return holding;
}

void TestSecureDownloadPasswordSave::verifyNowhere(const QString &password,
                                                   const LogCapture &log) const
{
    // A failing QCOMPARE leaves only this function, which is why the cases call it last.
    QCOMPARE(log.messagesContaining(password), QStringList());
    QCOMPARE(filesHolding(password), QStringList());
}

void TestSecureDownloadPasswordSave::typedPasswordSavesTheOriginal()
{
    LogCapture log;
    const QString destination = m_outside.filePath(QStringLiteral("decrypted report.pdf"));
    // Answers the controller's request for a save path, so no file dialog opens.
    m_script->savePaths << destination;
    QVERIFY(openAndType(Password));
    QTest::keyClick(m_window.get(), Qt::Key_Return);
    // The dialog is expected to close at once on Return, before the save has ended.
    QVERIFY(!m_dialog->property("visible").toBool());
    QVERIFY(waitForEnd());
    QCOMPARE(m_script->callsOf(Call::Save).size(), 1);
    QCOMPARE(m_window->property("failure").toString(), QString());
    QCOMPARE(readFile(destination), originalBytes());
    // An empty capture would let the search for the password pass without having looked at
    // anything.
    QVERIFY2(!log.messages().isEmpty(), "the capture saw the session's log");
    verifyNowhere(Password, log);
}

void TestSecureDownloadPasswordSave::wrongPasswordGivesTheFailureText()
{
    LogCapture log;
    const QString wrong = QStringLiteral("battery staple");
    // A path is scripted although none should be used: the empty call list below then shows that
    // the wrong password failed before a destination was asked for.
    m_script->savePaths << m_outside.filePath(QStringLiteral("never.pdf"));
    QSignalSpy failed(m_quillon, &Quillon::secureDownloadExportFailed);
    QVERIFY(openAndType(wrong));
    clickButton("secureDownloadPasswordOk");
    // wait() counts only signals emitted after it starts, so the failure has to arrive through the
    // event loop, later than the click.
    QVERIFY(failed.wait(30000));
    QCOMPARE(m_window->property("failure").toString(), DecryptFailure);
    QVERIFY(m_script->calls.isEmpty());
    QVERIFY(!m_dialog->property("visible").toBool());
    QVERIFY(waitForEnd());
    verifyNowhere(wrong, log);
}

void TestSecureDownloadPasswordSave::cancelHandsOverNothing()
{
    LogCapture log;
    QSignalSpy failed(m_quillon, &Quillon::secureDownloadExportFailed);
    // `confirmed` is declared in QML and has no C++ member to point to, so the spy takes the
    // signal by its text signature.
    QSignalSpy confirmed(m_dialog, SIGNAL(confirmed(QString,QString)));
    QVERIFY(openAndType(Password));
    clickButton("secureDownloadPasswordCancel");
    QVERIFY(!m_dialog->property("visible").toBool());
    // The dialog object lives on after closing, so the field has to be emptied or the password
    // would still be there at the next opening.
    QCOMPARE(dialogItem("secureDownloadPasswordField")->property("text").toString(), QString());
    QVERIFY(confirmed.isEmpty());
    // Checked without waiting: after a cancel no save should be under way, so the archive is still
    // on offer.
    QVERIFY(m_quillon->canDownloadUnencrypted(archive()));
    QVERIFY(m_script->calls.isEmpty());
    QVERIFY(failed.isEmpty());
    verifyNowhere(Password, log);
}

// QTest's key clicks read the application as a widgets one in a program that
// links widgets.
ENGINE_WIDGETS_TEST_MAIN(TestSecureDownloadPasswordSave)
#include "tst_securedownloadpasswordsave.moc"
