/*
 * Keeps a session's QML engine and answers for its root context, first loaded object and named
 * window. After releaseEngine the engine, context and root object read as null.
 */
#include "controller/qmlhost.h"

#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QWindow>

QmlHost::QmlHost(QGuiApplication *application, std::unique_ptr<QQmlApplicationEngine> engine)
    : m_application(application)
    , m_engine(engine ? std::move(engine) : std::make_unique<QQmlApplicationEngine>())
{
}

QmlHost::~QmlHost() = default;

QGuiApplication *QmlHost::application() const
{
    return m_application;
}

QQmlApplicationEngine *QmlHost::engine() const
{
    return m_engine.get();
}

QQmlContext *QmlHost::rootContext() const
{
    return m_engine ? m_engine->rootContext() : nullptr;
}

QObject *QmlHost::rootObject() const
{
    if (!m_engine)
        return nullptr;
    const QList<QObject *> roots = m_engine->rootObjects();
    return roots.isEmpty() ? nullptr : roots.constFirst();
}

QWindow *QmlHost::window() const
{
    return m_window.data();
}

// A variant that gives no QWindow directly is read as a QObject and cast. Anything else stores
// null, replacing a window named earlier.
void QmlHost::setWindow(const QVariant &window)
{
    m_window = qvariant_cast<QWindow *>(window);
    if (!m_window)
        m_window = qobject_cast<QWindow *>(qvariant_cast<QObject *>(window));
}

void QmlHost::releaseEngine()
{
    m_engine.reset();
}
