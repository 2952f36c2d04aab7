#include "controller/managerwindow.h"

#include "xvfbtestmain.h"

#include <QWindow>

// The main window steps off the desktop while a screen acquisition records
// it and comes back as the investigator had it: maximised and full screen
// stay so, anything else comes back as a plain window, raised.
class TestManagerWindow : public QObject
{
    Q_OBJECT

private slots:
    void comesBackAsItWas_data();
    void comesBackAsItWas();
    void comesBackOncePerLeave();
    void callsTheDocumentByName();
};

void TestManagerWindow::comesBackAsItWas_data()
{
    QTest::addColumn<QWindow::Visibility>("before");
    QTest::addColumn<QWindow::Visibility>("after");

    QTest::newRow("windowed") << QWindow::Windowed << QWindow::Windowed;
    QTest::newRow("maximised") << QWindow::Maximized << QWindow::Maximized;
    QTest::newRow("full screen") << QWindow::FullScreen << QWindow::FullScreen;
    QTest::newRow("minimised") << QWindow::Minimized << QWindow::Windowed;
}

void TestManagerWindow::comesBackAsItWas()
{
    QFETCH(QWindow::Visibility, before);
    QFETCH(QWindow::Visibility, after);
    QWindow window;
    window.resize(320, 240);
    window.setVisibility(before);
    QTRY_COMPARE(window.visibility(), before);
    ManagerWindow manager;
    manager.setHandle(&window);

    manager.leaveDesktop();
    QTRY_VERIFY(!window.isVisible());
    manager.comeBack();
    QTRY_COMPARE(window.visibility(), after);
    QVERIFY(window.isVisible());
}

// A second return, or one without a leave, leaves the window as it is.
void TestManagerWindow::comesBackOncePerLeave()
{
    QWindow window;
    window.resize(320, 240);
    window.show();
    ManagerWindow manager;
    manager.setHandle(&window);
    manager.comeBack();
    QVERIFY(window.isVisible());

    manager.leaveDesktop();
    manager.comeBack();
    QTRY_VERIFY(window.isVisible());
    window.hide();
    manager.comeBack();
    QVERIFY(!window.isVisible());
}

namespace {

class Document : public QObject
{
    Q_OBJECT

public:
    QStringList calls;

public slots:
    void closeSpinner() { calls << QStringLiteral("closeSpinner"); }
    void showMessage(const QVariant &title, const QVariant &text)
    {
        calls << title.toString() + QStringLiteral(": ") + text.toString();
    }
};

} // namespace

void TestManagerWindow::callsTheDocumentByName()
{
    ManagerWindow manager;
    // Without a document nothing is called and nothing said.
    manager.call("closeSpinner");
    Document document;
    manager.setDocument(&document);
    manager.call("closeSpinner");
    manager.call("showMessage", {QStringLiteral("ERROR"), QStringLiteral("Disk full")});
    QTest::ignoreMessage(QtWarningMsg, "The main window has no function openSpinner");
    manager.call("openSpinner");
    QCOMPARE(document.calls, (QStringList{"closeSpinner", "ERROR: Disk full"}));
}

int main(int argc, char *argv[])
{
    return runOnOwnXvfb<TestManagerWindow>(argc, argv);
}

#include "tst_managerwindow.moc"
