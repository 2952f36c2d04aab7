/*
 * Calls the failure handler the way the startup check does, with a failure text, and verifies its
 * yes-or-no answer: true to check again, false to give up. With a window the handler shows the
 * text in errorMessage and waits for retryRequested or a cancellation; without one it asks in a
 * modal message box. The call blocks while it waits, so a test that expects a prompt sets up a
 * timer beforehand, which fires inside that wait.
 */
#include "process/startup/startupfailurehandler.h"

#include "logcapture.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QTest>
#include <QTimer>

#include <memory>

namespace {

const QString Failure = QStringLiteral("Could not contact IP service ip.test: HTTP error 502.");

// Answers the message box once it is shown, and keeps what it said.
class MessageBoxAnswer : public QObject
{
public:
    // Polling starts here, so the object must exist before the handler is called; afterwards the
    // test function is blocked and could not start it.
    explicit MessageBoxAnswer(QMessageBox::StandardButton choice)
        : m_choice(choice)
    {
        // The box is created inside the call under test, so there is no pointer to connect to and
        // it has to be looked for.
        connect(&m_poll, &QTimer::timeout, this, [this] { answer(); });
        m_poll.start(50);
    }

    QStringList texts;

private:
    void answer()
    {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        // No message box is up yet; the next tick, 50 ms later, looks again.
        if (!box)
            return;
        // Stopped before the click, so that a later tick cannot answer a second time or replace
        // the texts.
        m_poll.stop();
        // Everything is read before the click below, which ends the dialog.
        texts = QStringList{box->windowTitle(), box->text(), box->informativeText(),
                            box->detailedText()};
        // The default and escape buttons are noted as words in the same list, so one comparison
        // covers texts and buttons and a mismatch is readable in the output.
        texts.append(static_cast<QAbstractButton *>(box->defaultButton())
                             == box->button(QMessageBox::Retry) ? "Retry default"
                                                                             : "other default");
        texts.append(box->escapeButton() == box->button(QMessageBox::Close) ? "Close escape"
                                                                            : "other escape");
        box->button(m_choice)->click();
    }

    QMessageBox::StandardButton m_choice;
    QTimer m_poll;
};

} // namespace

class TestStartupFailureHandler : public QObject
{
    Q_OBJECT

private slots:
    void windowRetryRunsAgain();
    void windowClosedWhileWaitingEndsCheck();
    void cancelledStartupIsNotAsked();
    void messageBoxWithoutWindow_data();
    void messageBoxWithoutWindow();

private:
    std::unique_ptr<QObject> createWindow();

    // Outlives the windows, which are locals of the test functions.
    QQmlEngine m_engine;
};

std::unique_ptr<QObject> TestStartupFailureHandler::createWindow()
{
    QQmlComponent component(
        &m_engine, QUrl::fromLocalFile(QStringLiteral(TESTDATA_DIR "/WebAcquisitionWindow.qml")));
    // The caller owns the object, which does not depend on the local component; it is null if the
    // document fails to load, hence the QVERIFY in the callers.
    return std::unique_ptr<QObject>(component.create());
}

void TestStartupFailureHandler::windowRetryRunsAgain()
{
    const std::unique_ptr<QObject> window = createWindow();
    QVERIFY(window);
    StartupEndpointCheck::Cancellation cancellation;
    QString shown;
    // errorMessage is read before the signal is emitted, while the handler is still waiting and
    // the text is on show.
    QTimer::singleShot(100, window.get(), [&window, &shown] {
        shown = window->property("errorMessage").toString();
        // retryRequested is declared in QML, so it is emitted by name through the meta-object.
        QMetaObject::invokeMethod(window.get(), "retryRequested");
    });
    LogCapture log;

    QVERIFY(StartupFailureHandler(window.get(), &cancellation)(Failure));

    QCOMPARE(shown, Failure);
    QCOMPARE(log.messagesContaining(QStringLiteral("Acquisition startup services unavailable:")),
             QStringList{"Acquisition startup services unavailable: " + Failure});
}

void TestStartupFailureHandler::windowClosedWhileWaitingEndsCheck()
{
    const std::unique_ptr<QObject> window = createWindow();
    QVERIFY(window);
    StartupEndpointCheck::Cancellation cancellation;
    // Only the cancellation is triggered, the window itself stays as it is: the signal alone must
    // end the wait.
    QTimer::singleShot(100, &cancellation, &StartupEndpointCheck::Cancellation::cancel);

    QVERIFY(!StartupFailureHandler(window.get(), &cancellation)(Failure));
}

void TestStartupFailureHandler::cancelledStartupIsNotAsked()
{
    StartupEndpointCheck::Cancellation cancellation;
    // Cancelled before the call, so the handler must return without asking. Nothing here would
    // answer a prompt.
    cancellation.cancel();
    LogCapture log;

    QVERIFY(!StartupFailureHandler(nullptr, &cancellation)(Failure));
    QVERIFY(log.messagesContaining(QStringLiteral("unavailable")).isEmpty());
    QVERIFY(!QApplication::activeModalWidget());
}

void TestStartupFailureHandler::messageBoxWithoutWindow_data()
{
    QTest::addColumn<QMessageBox::StandardButton>("choice");
    QTest::addColumn<bool>("retry");
    QTest::newRow("retry") << QMessageBox::Retry << true;
    QTest::newRow("close") << QMessageBox::Close << false;
}

void TestStartupFailureHandler::messageBoxWithoutWindow()
{
    QFETCH(QMessageBox::StandardButton, choice);
    QFETCH(bool, retry);
    StartupEndpointCheck::Cancellation cancellation;
    MessageBoxAnswer answer(choice);

    QCOMPARE(StartupFailureHandler(nullptr, &cancellation)(Failure), retry);

    // Same order as MessageBoxAnswer collects them: title, text, informative text, detailed text,
    // then the two button roles. The failure itself appears only as the detailed text.
    QCOMPARE(answer.texts,
             (QStringList{"Unable to start acquisition", "Sablonet services are unavailable.",
                          "The acquisition has not started. Retry to check again, or Close to "
                          "cancel.",
                          Failure, "Retry default", "Close escape"}));
}

// The message box is a widget, so a full QApplication is needed.
QTEST_MAIN(TestStartupFailureHandler)
#include "tst_startupfailurehandler.moc"
