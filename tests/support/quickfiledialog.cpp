/*
 * Drives the Qt Quick file dialog by finding its items and sending mouse and key events to the
 * window. Nothing is remembered between calls: openDialog() looks the dialog up each time,
 * fileRow() and clickButton() search breadth first from its content item or footer, and click()
 * sends the mouse event. choose() and save() wait for the dialog's properties to change between
 * steps, as it reacts while the event loop runs.
 */
#include "quickfiledialog.h"

#include "quickitemsearch.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <QUrl>

QObject *QuickFileDialog::openDialog() const
{
    // The dialog's class is private to Qt, so it is recognised by name; a closed dialog can remain
    // among the window's children, hence the check of "opened".
    for (QObject *child : m_window->findChildren<QObject *>())
        if (child->inherits("QQuickFileDialogImpl") && child->property("opened").toBool())
            return child;
    return nullptr;
}

bool QuickFileDialog::showFolder(const QString &path) const
{
    QObject *dialog = openDialog();
    return dialog && dialog->setProperty("currentFolder", QUrl::fromLocalFile(path));
}

QQuickItem *QuickFileDialog::fileRow(const QString &fileName) const
{
    QObject *dialog = openDialog();
    auto *content = dialog ? dialog->property("contentItem").value<QQuickItem *>() : nullptr;
    if (!content)
        return nullptr;
    QList<QQuickItem *> pending{content};
    while (!pending.isEmpty()) {
        QQuickItem *next = pending.takeFirst();
        if (next->objectName().startsWith(QLatin1String("fileDialogDelegate"))
            && next->property("fileName").toString() == fileName)
            return next;
        pending << next->childItems();
    }
    return nullptr;
}

bool QuickFileDialog::choose(const QString &fileName) const
{
    // The folder is listed on a thread of its own.
    if (!QTest::qWaitFor([&] { return fileRow(fileName) != nullptr; }))
        return false;
    QQuickItem *row = fileRow(fileName);
    // Open is clicked only once the row is highlighted, so that the dialog has taken the selection
    // first. The result does not tell whether the dialog has closed.
    return click(row) && QTest::qWaitFor([&] { return row->property("highlighted").toBool(); })
           && clickButton(QStringLiteral("Open"));
}

bool QuickFileDialog::save(const QString &fileName) const
{
    QObject *dialog = openDialog();
    auto *footer = dialog ? dialog->property("footer").value<QQuickItem *>() : nullptr;
    QQuickItem *field = findQuickItem(footer, QStringLiteral("fileNameTextField"));
    // The field shows once the dialog has laid out its save mode.
    if (!field || !QTest::qWaitFor([&] { return field->isVisible() && field->width() > 0; }))
        return false;
    field->forceActiveFocus(Qt::MouseFocusReason);
    if (!field->hasActiveFocus())
        return false;
    // Selects the name already in the field, so that the first typed character replaces it.
    QTest::keyClick(m_window, Qt::Key_A, Qt::ControlModifier);
    for (const QChar character : fileName)
        QTest::keyClick(m_window, character.toLatin1());
    if (field->property("text").toString() != fileName)
        return false;
    // Qt 6.4's dialog takes the typed name when its editing finishes and
    // labels its accept button "Open" in save mode too.
    QTest::keyClick(m_window, Qt::Key_Return);
    const QUrl typed = QUrl::fromLocalFile(
        dialog->property("currentFolder").toUrl().toLocalFile() + QLatin1Char('/') + fileName);
    // Its selection is then the bare path, without the file scheme.
    if (!QTest::qWaitFor([&] { return dialog->property("selectedFile").toUrl().path() == typed.path(); }))
        return false;
    return clickButton(QStringLiteral("Open"))
           && QTest::qWaitFor([&] { return !dialog->property("opened").toBool(); });
}

bool QuickFileDialog::cancel() const
{
    return clickButton(QStringLiteral("Cancel"));
}

bool QuickFileDialog::clickButton(const QString &text) const
{
    QObject *dialog = openDialog();
    auto *footer = dialog ? dialog->property("footer").value<QQuickItem *>() : nullptr;
    QList<QQuickItem *> pending;
    if (footer)
        pending << footer;
    while (!pending.isEmpty()) {
        QQuickItem *next = pending.takeFirst();
        // The base class matches buttons of any derived type, and a hidden button with the same
        // text is passed over in favour of a visible one.
        if (next->inherits("QQuickAbstractButton") && next->property("text").toString() == text
            && next->isVisible())
            return click(next);
        pending << next->childItems();
    }
    return false;
}

bool QuickFileDialog::click(QQuickItem *item) const
{
    if (!item || !item->isVisible())
        return false;
    // Mouse events take window coordinates: an unscaled item of 100 by 40 at (10, 20) in the scene
    // is clicked at (60, 40).
    const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
    QTest::mouseClick(m_window, Qt::LeftButton, Qt::NoModifier, centre.toPoint());
    return true;
}
