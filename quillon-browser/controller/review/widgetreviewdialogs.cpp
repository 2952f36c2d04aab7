/*
 * Answers the review's questions with modal Qt dialogs, which keep events running while they are
 * open, so timers and queued calls can run before a call returns.
 */
#include "controller/review/widgetreviewdialogs.h"

#include <QFileDialog>
#include <QMessageBox>

QString WidgetReviewDialogs::askSavePath(const QString &caption, const QString &proposal)
{
    return QFileDialog::getSaveFileName(nullptr, caption, proposal);
}

void WidgetReviewDialogs::showMessage(const QString &text)
{
    QMessageBox box;
    box.setText(text);
    box.exec();
}

bool WidgetReviewDialogs::confirmSave(const QString &title, const QString &text)
{
    QMessageBox box(QMessageBox::Warning, title, text, QMessageBox::Save | QMessageBox::Cancel);
    // Enter and Escape both cancel; saving takes an explicit choice.
    box.setDefaultButton(QMessageBox::Cancel);
    return box.exec() == QMessageBox::Save;
}
