#include "uiactionaudit.h"

#include "actionaudit.h"

#include <QFileInfo>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>

#include <algorithm>

namespace {

bool isCommandKey(int key)
{
    return key == Qt::Key_Escape || key == Qt::Key_Tab || key == Qt::Key_Return
           || key == Qt::Key_Enter;
}

} // namespace

UiActionAudit::UiActionAudit(std::function<QJsonObject()> contextProvider, QObject *parent)
    : QObject(parent)
    , contextProvider(std::move(contextProvider))
{
}

UiActionAudit::~UiActionAudit() = default;

bool UiActionAudit::eventFilter(QObject *watched, QEvent *event)
{
    // The type first: a window being destroyed still sends events, and its
    // meta-object is then no longer a QQuickWindow's.
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::KeyPress:
    case QEvent::Close:
        break;
    default:
        return false;
    }
    auto *window = qobject_cast<QQuickWindow *>(watched);
    if (!window)
        return false;
    QJsonObject fields;
    const QObject *control = nullptr;
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick: {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        const QPointF position = mouse->position();
        fields.insert(QStringLiteral("action"), event->type() == QEvent::MouseButtonPress
                                                    ? QStringLiteral("mouse_press")
                                                    : QStringLiteral("double_click"));
        fields.insert(QStringLiteral("button"), int(mouse->button()));
        fields.insert(QStringLiteral("x"), position.x());
        fields.insert(QStringLiteral("y"), position.y());
        control = itemAt(window, position);
        break;
    }
    case QEvent::KeyPress: {
        const auto *key = static_cast<QKeyEvent *>(event);
        if (key->isAutoRepeat() || !isCommandKey(key->key()))
            return false;
        fields.insert(QStringLiteral("action"), QStringLiteral("command_key"));
        fields.insert(QStringLiteral("key"), key->key());
        control = window->activeFocusItem();
        break;
    }
    case QEvent::Close:
        fields.insert(QStringLiteral("action"), QStringLiteral("window_close"));
        break;
    default:
        return false;
    }
    describeControl(fields, control);
    write(fields);
    return false;
}

// In the browser the walk meets the web engine's own scene items, which the engine
// builds without type information, so the sanitizer cannot check their type and
// would stop here.
__attribute__((no_sanitize("vptr"))) QQuickItem *UiActionAudit::itemAt(QQuickWindow *window,
                                                                       QPointF position)
{
    QQuickItem *item = window->contentItem();
    if (!item)
        return nullptr;
    QPointF point = item->mapFromScene(position);
    if (QQuickItem *control = controlAt(item, point, 0))
        return control;
    for (int depth = 0; depth < MaximumDepth; ++depth) {
        QQuickItem *child = item->childAt(point.x(), point.y());
        if (!child)
            break;
        point = item->mapToItem(child, point);
        item = child;
    }
    return item;
}

// The web engine's scene items again: the sort compares them outside the walk's own frame.
__attribute__((no_sanitize("vptr"))) static bool stacksBelow(const QQuickItem *a,
                                                             const QQuickItem *b)
{
    return a->z() < b->z();
}

// From the top of each level's stacking order down, so that an item laid over the window
// that takes no press and holds nothing that does at the point (the window-wide area of
// the resize zones) does not stand for the control under it.
__attribute__((no_sanitize("vptr"))) QQuickItem *UiActionAudit::controlAt(QQuickItem *item,
                                                                          QPointF point, int depth)
{
    if (depth >= MaximumDepth)
        return nullptr;
    QList<QQuickItem *> children = item->childItems();
    std::stable_sort(children.begin(), children.end(), stacksBelow);
    for (auto it = children.crbegin(); it != children.crend(); ++it) {
        QQuickItem *child = *it;
        const QPointF inChild = item->mapToItem(child, point);
        if (!child->isVisible()
            || !QRectF(0, 0, child->width(), child->height()).contains(inChild))
            continue;
        if (QQuickItem *control = controlAt(child, inChild, depth + 1))
            return control;
        if (child->acceptedMouseButtons() != Qt::NoButton)
            return child;
    }
    return nullptr;
}

// Of the same items.
__attribute__((no_sanitize("vptr"))) void UiActionAudit::describeControl(QJsonObject &fields,
                                                                         const QObject *control)
{
    if (!control)
        return;
    fields.insert(QStringLiteral("controlType"),
                  QString::fromLatin1(control->metaObject()->className()));
    if (const QQmlContext *context = qmlContext(control)) {
        fields.insert(QStringLiteral("component"),
                      QFileInfo(context->baseUrl().path()).fileName());
    }
}

void UiActionAudit::write(QJsonObject fields) const
{
    QJsonObject line = contextProvider ? contextProvider() : QJsonObject();
    for (auto it = fields.constBegin(); it != fields.constEnd(); ++it)
        line.insert(it.key(), it.value());
    line.insert(QStringLiteral("origin"), QStringLiteral("user_input"));
    writeActionAudit(QStringLiteral("ui_action"), line);
}
