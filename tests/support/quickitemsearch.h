#pragma once

#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>
#include <QString>

// The item of the visual tree below root (root included) with the object name;
// items are found by the visual tree, as their QObject parents need not follow it.
inline QQuickItem *findQuickItem(QQuickItem *root, const QString &objectName)
{
    if (!root || root->objectName() == objectName)
        return root;
    const QList<QQuickItem *> children = root->childItems();
    for (QQuickItem *child : children) {
        if (QQuickItem *found = findQuickItem(child, objectName))
            return found;
    }
    return nullptr;
}

// Every item of the visual tree below root (root included) with the object name, in tree order.
inline QList<QQuickItem *> findQuickItems(QQuickItem *root, const QString &objectName)
{
    QList<QQuickItem *> found;
    if (!root)
        return found;
    if (root->objectName() == objectName)
        found.append(root);
    const QList<QQuickItem *> children = root->childItems();
    for (QQuickItem *child : children)
        found += findQuickItems(child, objectName);
    return found;
}

// The popup of that name open in the window now (Qt Quick Controls popups are
// QObject children of the window, not items); null when none is.
inline QObject *openPopup(QQuickWindow *window, const QString &objectName)
{
    if (!window)
        return nullptr;
    for (QObject *popup : window->findChildren<QObject *>(objectName))
        if (popup->property("opened").toBool())
            return popup;
    return nullptr;
}

// The popup's visible button showing the text, searched from its frame; null when none.
inline QQuickItem *popupButton(QObject *popup, const QString &text)
{
    auto *content = popup ? popup->property("contentItem").value<QQuickItem *>() : nullptr;
    QQuickItem *frame = content ? content->parentItem() : nullptr;
    if (!frame)
        return nullptr;
    QList<QQuickItem *> pending{frame};
    while (!pending.isEmpty()) {
        QQuickItem *next = pending.takeFirst();
        if (next->inherits("QQuickAbstractButton") && next->property("text").toString() == text
            && next->isVisible())
            return next;
        pending << next->childItems();
    }
    return nullptr;
}

// Closes every popup open among the objects below root, keep excepted.
// Closing one may delete others of them at once (a check box's canvas drops
// its context as its popup hides), so each is held by a guard and those gone
// are passed over.
inline void closeOpenPopups(const QObject *root, const QObject *keep = nullptr)
{
    if (!root)
        return;
    const QList<QObject *> found = root->findChildren<QObject *>();
    const QList<QPointer<QObject>> held(found.begin(), found.end());
    for (const QPointer<QObject> &popup : held)
        if (popup && popup != keep && popup->property("opened").toBool())
            QMetaObject::invokeMethod(popup, "close");
}
