#pragma once

#include <QPointer>
#include <QStringList>

class QWindow;

// The case manager's main window: the root object of its document, whose
// functions the commands call by name, and its window, which leaves the
// desktop while a screen acquisition records it and comes back as it was.
// Main thread only, but for call.
class ManagerWindow
{
public:
    // Null until the document loaded.
    QObject *document() const { return m_document; }
    void setDocument(QObject *document) { m_document = document; }
    QWindow *handle() const { return m_handle; }
    void setHandle(QWindow *handle) { m_handle = handle; }

    // Invokes a function of the document by name, each argument a text;
    // queued when called from a worker. Skipped while there is no document.
    void call(const char *function, const QStringList &arguments = {}) const;
    // Hidden, its visibility kept; nothing without a window.
    void leaveDesktop();
    // Shown again as it was (maximised or full screen stay so, anything else
    // comes back windowed), raised and active; once per leaveDesktop.
    void comeBack();

private:
    QPointer<QObject> m_document;
    QPointer<QWindow> m_handle;
    // -1 while the window is on the desktop.
    int m_savedVisibility = -1;
};
