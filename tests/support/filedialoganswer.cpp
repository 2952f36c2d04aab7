#include "filedialoganswer.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCompleter>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

FileDialogAnswer::FileDialogAnswer(const QString &path, std::function<void(QFileDialog *)> shown)
    : m_path(path)
    , m_shown(std::move(shown))
{
    connect(&m_timer, &QTimer::timeout, this, &FileDialogAnswer::answer);
    // A timer does not fire again inside its own handler, where the question
    // runs its loop: a second one answers it.
    connect(&m_confirmTimer, &QTimer::timeout, this, &FileDialogAnswer::confirmReplacement);
    m_timer.start(20);
}

void FileDialogAnswer::answer()
{
    auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
    auto *name = dialog ? dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit")) : nullptr;
    if (!name || !dialog->isVisible())
        return;
    m_timer.stop();
    m_title = dialog->windowTitle();
    m_directory = dialog->directory().absolutePath();
    m_proposedName = name->text();
    m_nameFilters = dialog->nameFilters();
    if (m_shown)
        m_shown(dialog);
    // A dialog opened again keeps the row chosen last time, and the field only
    // unselects it while it has the focus, which the window manager may not have
    // given yet: the dialog would answer with both files.
    for (QAbstractItemView *view : dialog->findChildren<QAbstractItemView *>())
        view->clearSelection();
    // The dialog's own listing, coming in late under load, rewrites a field
    // typed key by key: the text goes in whole, its completion closed.
    name->setText(m_path);
    if (name->completer() && name->completer()->popup())
        name->completer()->popup()->hide();
    m_answered = true;
    m_confirmTimer.start(20);
    QTest::keyClick(name, m_path.isEmpty() ? Qt::Key_Escape : Qt::Key_Return);
}

void FileDialogAnswer::confirmReplacement()
{
    auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
    if (!box || !box->isVisible())
        return;
    m_confirmTimer.stop();
    m_replaceQuestion = box->text();
    if (QAbstractButton *yes = box->button(QMessageBox::Yes))
        QTest::mouseClick(yes, Qt::LeftButton);
}
