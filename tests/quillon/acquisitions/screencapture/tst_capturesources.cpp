#include "acquisitions/screencapture/capturesources.h"
#include "acquisitions/screencapture/screencaptureselection.h"

#include "capturewindows.h"
#include "desktoptestmain.h"
#include "xvfbserver.h"

#include <QCollator>
#include <QFileInfo>
#include <QGuiApplication>
#include <QRasterWindow>
#include <QScopeGuard>
#include <QScreen>
#include <QTest>

#include <memory>

// The capture sources on a desktop of the test's own: an Xvfb server whose
// 2560x1080 root shows two monitors ("LEFT", made of no output, and "RIGHT"
// showing the server's RandR output), managed by openbox with two desktops;
// windows of another process (this program started again) made with the
// properties each case needs, and one of this process.
class TestCaptureSources : public QObject
{
    Q_OBJECT

public:
    explicit TestCaptureSources(XvfbServer *server) : m_server(server) {}

private slots:
    void initTestCase();

    void windowOffered_data();
    void windowOffered();
    void windowsSortedByTitle();
    void screens();
    void waylandSessionOffersNothing();

private:
    QVariantMap entryOf(const QVariantList &sources, quint64 window) const;

    XvfbServer *m_server;
    std::unique_ptr<QRasterWindow> m_ownWindow;
    CaptureWindows m_windows;
};

namespace {

const QList<WindowCase> &windowCases()
{
    static const QList<WindowCase> cases = {
        WindowCase("normal", "Zeta notes", true),
        WindowCase("typed normal", "typed normal", true).typed("_NET_WM_WINDOW_TYPE_NORMAL"),
        WindowCase("dialog", "alpha dialog", true).typed("_NET_WM_WINDOW_TYPE_DIALOG"),
        WindowCase("utility", "utility", false).typed("_NET_WM_WINDOW_TYPE_UTILITY"),
        WindowCase("toolbar", "toolbar", false).typed("_NET_WM_WINDOW_TYPE_TOOLBAR"),
        WindowCase("skip taskbar", "skip taskbar", false).inState("_NET_WM_STATE_SKIP_TASKBAR"),
        WindowCase("other desktop", "other desktop", false).onDesktop(1),
        // Openbox unmaps the windows of other desktops; a minimised one stays iconic there.
        WindowCase("minimised on other desktop", "minimised elsewhere", false)
            .onDesktop(1)
            .minimised(),
        WindowCase("all desktops", "all desktops", true).onDesktop(0xFFFFFFFF),
        WindowCase("untitled", {}, false),
        WindowCase("empty title", "", false),
        WindowCase("latin-1 name only", {}, true).latin1Named("caf\xe9"),
        WindowCase("1 x 1", "one pixel", false).sized({1, 1}),
        WindowCase("1 x 100", "one column", false).sized({1, 100}),
        WindowCase("2 x 2", "four pixels", true).sized({2, 2}),
        WindowCase("minimised 1 x 1", "minimised pixel", true).sized({1, 1}).minimised(),
        WindowCase("minimised", "minimised", true).minimised(),
        WindowCase("title of 8192", QByteArray(8192, 'x'), true),
        WindowCase("title of 8192 non-ASCII", QString(8192, QChar(0x20AC)).toUtf8(), true),
        WindowCase("title of 8193", QByteArray(8193, 'x'), false),
        WindowCase("title of 8193 non-ASCII", QString(8193, QChar(0x20AC)).toUtf8(), false),
        WindowCase("forged _NET_WM_PID", "forged pid", true).claimingTheTestsPid(),
    };
    return cases;
}

quint32 ownPid()
{
    return quint32(QCoreApplication::applicationPid());
}

} // namespace

void TestCaptureSources::initTestCase()
{
    QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
    QCOMPARE(QGuiApplication::screens().size(), 2);

    // A second desktop, as a pager asks openbox for one.
    const quint32 root = m_server->rootWindow();
    QVERIFY(X11Desktop().sendClientMessage(root, "_NET_NUMBER_OF_DESKTOPS", {2, 0, 0, 0, 0}));
    QTRY_COMPARE(m_server->property(root, "_NET_NUMBER_OF_DESKTOPS"), QList<quint32>{2});

    m_ownWindow = std::make_unique<QRasterWindow>();
    m_ownWindow->setTitle(QStringLiteral("case manager"));
    m_ownWindow->setGeometry(QRect(700, 100, 320, 240));
    m_ownWindow->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_ownWindow.get()));

    QVERIFY(m_windows.start(int(windowCases().size())));

    // Openbox lists a window once it manages it, with its desktop and state settled.
    const X11Desktop desktop;
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
            const QList<quint64> clients = desktop.clientWindows();
            return m_windows.allAmong(clients) && clients.contains(m_ownWindow->winId());
        }(),
        20000);
}

QVariantMap TestCaptureSources::entryOf(const QVariantList &sources, quint64 window) const
{
    for (const QVariant &source : sources) {
        if (source.toMap().value(QStringLiteral("id")).toString() == QString::number(window))
            return source.toMap();
    }
    return {};
}

void TestCaptureSources::windowOffered_data()
{
    QTest::addColumn<QByteArray>("key");
    QTest::addColumn<QString>("title");
    QTest::addColumn<bool>("offered");

    for (const WindowCase &windowCase : windowCases()) {
        const QString title = windowCase.title.isNull() ? QString::fromLatin1(windowCase.latin1)
                                                        : QString::fromUtf8(windowCase.title);
        QTest::newRow(windowCase.key) << QByteArray(windowCase.key) << title
                                      << windowCase.offered;
    }
}

void TestCaptureSources::windowOffered()
{
    QFETCH(QByteArray, key);
    QFETCH(QString, title);
    QFETCH(bool, offered);

    const quint64 window = m_windows.window(key);
    const QVariantMap entry = entryOf(CaptureSources().list(true, ownPid()), window);
    QCOMPARE(!entry.isEmpty(), offered);
    if (!offered)
        return;
    const QString processName = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
    QCOMPARE(entry.value(QStringLiteral("name")).toString(), title);
    QCOMPARE(entry.value(QStringLiteral("processName")).toString(), processName);
    QCOMPARE(entry.value(QStringLiteral("displayName")).toString(),
             processName + QStringLiteral(" - ") + title);
    // The owner is the X client the server knows, whatever _NET_WM_PID claims.
    QCOMPARE(entry.value(QStringLiteral("processId")).toUInt(),
             m_windows.processId());
    QCOMPARE(entry.value(QStringLiteral("screenIndex")).toInt(), 0);
    QVERIFY(!entry.contains(QStringLiteral("monitorName")));
}

void TestCaptureSources::windowsSortedByTitle()
{
    // A reader's order, whatever the locale of whoever runs the test.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    const auto restore = qScopeGuard([] { QLocale::setDefault(QLocale::system()); });
    const QVariantList sources = CaptureSources().list(true, ownPid());
    QStringList names;
    for (const QVariant &source : sources)
        names.append(source.toMap().value(QStringLiteral("name")).toString());
    // Made first, and first in code-point order, "Zeta" comes after "alpha" for a reader.
    QVERIFY(names.indexOf(QStringLiteral("alpha dialog"))
            < names.indexOf(QStringLiteral("Zeta notes")));
    QStringList sorted = names;
    std::sort(sorted.begin(), sorted.end(), QCollator());
    QCOMPARE(names, sorted);
    // The case manager's own window is never offered.
    QVERIFY(entryOf(sources, m_ownWindow->winId()).isEmpty());
}

void TestCaptureSources::screens()
{
    const QVariantList sources = CaptureSources().list(false, ownPid());
    // "LEFT" shows no output and cannot be a target; "RIGHT" keeps its index.
    QCOMPARE(sources.size(), 1);
    const QVariantMap right = sources.constFirst().toMap();
    QCOMPARE(right.value(QStringLiteral("id")).toString(),
             QString::number(m_server->outputId()));
    QCOMPARE(right.value(QStringLiteral("name")).toString(),
             QStringLiteral("RIGHT (1920 x 1080)"));
    QCOMPARE(right.value(QStringLiteral("monitorName")).toString(), QStringLiteral("RIGHT"));
    QCOMPARE(right.value(QStringLiteral("screenIndex")).toInt(), 1);
    QCOMPARE(right.value(QStringLiteral("processId")).toInt(), 0);
}

void TestCaptureSources::waylandSessionOffersNothing()
{
    ScreenCaptureSelection selection;
    selection.mode = QStringLiteral("window");
    selection.target = m_windows.window("normal");
    selection.processId = m_windows.processId();
    QVERIFY(selection.isTargetAvailable());

    qputenv("XDG_SESSION_TYPE", "wayland");
    const auto restore = qScopeGuard([] { qunsetenv("XDG_SESSION_TYPE"); });
    QVERIFY(CaptureSources().list(true, ownPid()).isEmpty());
    QVERIFY(CaptureSources().list(false, ownPid()).isEmpty());
    QVERIFY(!selection.isTargetAvailable());
    const QVariantMap source = {{QStringLiteral("id"), QString::number(selection.target)},
                                {QStringLiteral("processId"), selection.processId},
                                {QStringLiteral("name"), QStringLiteral("Zeta notes")}};
    QVERIFY(!ScreenCaptureSelection::fromCaptureSource(2, source, QRectF()));
}

int main(int argc, char **argv)
{
    if (argc > 2 && qstrcmp(argv[1], CaptureWindows::windowsSwitch) == 0)
        return CaptureWindows::serve(windowCases(), quint32(QByteArray(argv[2]).toUInt()));

    return runOnOwnMonitors<TestCaptureSources>(
        argc, argv, QSize(2560, 1080),
        {{"LEFT", QRect(0, 0, 640, 1080), true, false},
         {"RIGHT", QRect(640, 0, 1920, 1080), false, true}});
}

#include "tst_capturesources.moc"
