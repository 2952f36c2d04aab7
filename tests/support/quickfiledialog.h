#pragma once

#include <QString>

class QObject;
class QQuickItem;
class QQuickWindow;

// Quick Dialogs' own file dialog (the one shown where the platform has no
// native dialog), used through its items as a person would: a file of the
// folder it shows is clicked, then Open or Cancel. Main thread.
class QuickFileDialog
{
public:
    explicit QuickFileDialog(QQuickWindow *window) : m_window(window) {}

    // The dialog open in the window now; null when none is.
    QObject *openDialog() const;
    // Shows that folder in the open dialog, as its path bar would; false
    // when no dialog was open.
    bool showFolder(const QString &path) const;
    // The row of the listed file of that name, once listed; null otherwise.
    QQuickItem *fileRow(const QString &fileName) const;
    // Clicks the file's row, then Open; false when either was not there.
    bool choose(const QString &fileName) const;
    // Types the name (Latin-1) into a save dialog's name field and confirms
    // it with Return, as a person would; false when the dialog stayed open.
    bool save(const QString &fileName) const;
    // Clicks Cancel; false when no dialog was open.
    bool cancel() const;

private:
    bool clickButton(const QString &text) const;
    bool click(QQuickItem *item) const;

    QQuickWindow *m_window;
};
