#pragma once

#include <QObject>
#include <QString>

class QQuickWindow;

// Quick Dialogs' own file dialog of a window, answered from the cases as a
// person answers it: a folder shown, then a listed file chosen or a name typed.
class FileDialogs : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    // The folder the window's open dialog shows; empty when none is open.
    Q_INVOKABLE QString shownFolder(QQuickWindow *window) const;
    // Opens the file through the open dialog; false when that failed.
    Q_INVOKABLE bool open(QQuickWindow *window, const QString &path) const;
    // Saves under the path through the open dialog; false when that failed.
    Q_INVOKABLE bool save(QQuickWindow *window, const QString &path) const;
    Q_INVOKABLE bool cancel(QQuickWindow *window) const;
};
