#pragma once

#include <QQuickItem>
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
