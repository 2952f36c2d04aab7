/*
 * Opens the program's content in a capture session and drives it by object name, from the QML root
 * item. The constructor brings the window to the front, waits for a first tab and loads a start
 * page; a failure on the way leaves the root null, which is what isValid reports. Lookups and
 * calls go through that root, so check isValid before using them. Methods that wait poll a
 * condition and look the object up afresh each time, so items created late are found.
 */
#include "webcontentsession.h"

#include "loadinview.h"
#include "screengrab.h"
#include "sqlite3program.h"
#include "windowgrab.h"

#include "process/startup/configuration.h"

#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QQmlApplicationEngine>
#include <QQmlContext>
#include <QQmlExpression>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <utility>

namespace {

QObject *currentTab(QObject *browser)
{
    // A QML function without type annotations returns a QVariant, so the return argument must be
    // one. If the call fails the variant stays invalid and the result is null.
    QVariant view;
    QMetaObject::invokeMethod(browser, "currentTab", Q_RETURN_ARG(QVariant, view));
    return qvariant_cast<QObject *>(view);
}

} // namespace

WebContentSession::WebContentSession(const QString &artifacts,
                                     std::function<bool(QuillonFixture &fixture)> beforeOpen)
    : m_artifacts(artifacts)
{
    QDir().mkpath(artifacts);
    CaptureSession::Options options;
    options.configJson = QJsonDocument(QJsonObject{{"configuration", QJsonObject{}}}).toJson();
    options.beforeOpen = std::move(beforeOpen);
    m_session = std::make_unique<CaptureSession>(options);
    if (!m_session->isValid())
        return;
    // The capture session's own views stay out of sight: the content is looked at.
    m_session->grid()->setVisible(false);
    m_window = m_session->window();
    // Set before the waits below, because mainView and loadInMainView already search from it.
    m_root = qobject_cast<QQuickItem *>(m_session->fixture().engine()->rootObjects().value(0));
    if (!m_window || !m_root)
        return;
    m_session->fixture().configuration()->setAsk4Comment(false);
    m_session->pages().setResponse("/start", 200,
                                   "<html><head><title>START</title></head><body></body></html>",
                                   {{"Content-Type", "text/html"}});
    m_window->requestActivate();
    if (!QTest::qWaitForWindowActive(m_window)
        || !CaptureSession::waitFor([this] { return mainView() != nullptr; }, 30000)
        || !loadInMainView(m_session->pages().url("/start")))
        m_root = nullptr;
}

WebContentSession::~WebContentSession() = default;

bool WebContentSession::isValid() const
{
    return m_root != nullptr;
}

CaptureSession &WebContentSession::capture()
{
    return *m_session;
}

QQuickWindow *WebContentSession::window() const
{
    return m_window;
}

QQuickItem *WebContentSession::root() const
{
    return m_root;
}

QObject *WebContentSession::mainView() const
{
    return currentTab(part("browser"));
}

QObject *WebContentSession::splitView() const
{
    return currentTab(part("splitBrowser"));
}

QObject *WebContentSession::openItem(const char *objectName) const
{
    QObject *item = nullptr;
    const auto shown = [&] {
        item = part(objectName);
        // An item's visible property is false while a parent is hidden, so this waits for the
        // whole chain to show.
        return item != nullptr && item->property("visible").toBool();
    };
    return CaptureSession::waitFor(shown, 20000) ? item : nullptr;
}

bool WebContentSession::click(const char *objectName) const
{
    QObject *button = openItem(objectName);
    // Raises the signal by name with no mouse event, so neither the button's position nor what
    // covers it matters.
    return button && QMetaObject::invokeMethod(button, "clicked");
}

QVariant WebContentSession::call(const char *function, const QVariantList &arguments)
{
    QVariant result;
    QGenericArgument args[9];
    // The generic arguments hold only pointers to the values, so this list must outlive the
    // invokeMethod call.
    const QVariantList kept = arguments;
    for (int i = 0; i < kept.size() && i < 9; ++i)
        args[i] = Q_ARG(QVariant, kept[i]);
    // Entries left empty end the argument list: with two arguments, args[2] to args[8] count as
    // absent and a function of two parameters is matched. Arguments after the ninth are dropped.
    const bool invoked = QMetaObject::invokeMethod(m_root, function,
                                                   Q_RETURN_ARG(QVariant, result), args[0],
                                                   args[1], args[2], args[3], args[4], args[5],
                                                   args[6], args[7], args[8]);
    return invoked ? result : QVariant(QStringLiteral("<not invoked>"));
}

QVariant WebContentSession::evaluate(const QString &expression)
{
    QQmlExpression script(qmlContext(m_root), m_root, expression);
    const QVariant result = script.evaluate();
    // A script error is logged, not returned, so the caller sees just an invalid result.
    if (script.hasError())
        qWarning().noquote() << script.error().toString();
    return result;
}

bool WebContentSession::loadInMainView(const QUrl &url)
{
    QObject *view = mainView();
    return view && loadInView(view, qobject_cast<QQuickItem *>(view), url);
}

QObject *WebContentSession::openMessage(const QString &text) const
{
    QObject *found = nullptr;
    const auto showing = [&] {
        // Searched as plain QObjects because a QML Popup is not a QQuickItem. The text must match
        // in full, and the last open match is the one returned.
        const QList<QObject *> popups = m_root->findChildren<QObject *>();
        for (QObject *popup : popups) {
            if (popup->property("message").toString() == text
                && popup->property("opened").toBool())
                found = popup;
        }
        return found != nullptr;
    };
    return CaptureSession::waitFor(showing, 10000) ? found : nullptr;
}

QImage WebContentSession::grabScreen(const QString &name) const
{
    // The screen as it stands if the frames do not come: the grab shows why.
    waitForSwappedFrames(m_window, 2, 5000);
    return grabScreenTo(m_artifacts, name);
}

QStringList WebContentSession::pageshots() const
{
    // An evidence item with several rows gives one line, placed by its lowest ID: rows 1, 2 and 3
    // of items B, A and B give B, then A.
    return runSqlite3(m_session->fixture().databasePath(),
                      QStringLiteral("SELECT Evidence_ID || '|' || URL FROM Evidence "
                                     "WHERE Type = 'Pageshot' GROUP BY Evidence_ID "
                                     "ORDER BY min(ID);"));
}
