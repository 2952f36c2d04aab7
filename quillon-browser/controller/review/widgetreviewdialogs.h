#pragma once

#include "controller/review/reviewdialogs.h"

// The review dialogs as widgets: a save dialog without filter and message
// boxes, all without parent window.
class WidgetReviewDialogs : public ReviewDialogs
{
public:
    QString askSavePath(const QString &caption, const QString &proposal) override;
    void showMessage(const QString &text) override;
    bool confirmSave(const QString &title, const QString &text) override;
};
