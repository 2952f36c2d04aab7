#include "filedialogs.h"

#include "quickfiledialog.h"

#include <QFileInfo>
#include <QQuickWindow>
#include <QUrl>

QString FileDialogs::shownFolder(QQuickWindow *window) const
{
    QObject *dialog = QuickFileDialog(window).openDialog();
    return dialog ? dialog->property("currentFolder").toUrl().toLocalFile() : QString();
}

bool FileDialogs::open(QQuickWindow *window, const QString &path) const
{
    const QuickFileDialog dialog(window);
    const QFileInfo file(path);
    return dialog.showFolder(file.absolutePath()) && dialog.choose(file.fileName());
}

bool FileDialogs::save(QQuickWindow *window, const QString &path) const
{
    const QuickFileDialog dialog(window);
    const QFileInfo file(path);
    return dialog.showFolder(file.absolutePath()) && dialog.save(file.fileName());
}

bool FileDialogs::cancel(QQuickWindow *window) const
{
    return QuickFileDialog(window).cancel();
}
