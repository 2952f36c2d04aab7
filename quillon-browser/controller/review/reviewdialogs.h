#pragma once

#include <QString>

// The dialogs of the review's save operations and the controller's message
// boxes, in one place so that tests choose the paths and answers. Every call
// is modal and returns when the investigator has answered. Main thread.
class ReviewDialogs
{
public:
    virtual ~ReviewDialogs() = default;

    // The chosen path; empty when the dialog was cancelled.
    virtual QString askSavePath(const QString &caption, const QString &proposal) = 0;
    virtual void showMessage(const QString &text) = 0;
    // A warning with Save and Cancel (the default): true only for Save.
    virtual bool confirmSave(const QString &title, const QString &text) = 0;
};
