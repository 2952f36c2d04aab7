#pragma once

#include "screenshotflag.h"

// The controller as the table reads it: the capture flag and the mail controller, which the
// cases replace (a mail acquisition's, one without a model, or none).
class TableQuillon : public ScreenshotFlag
{
    Q_OBJECT
    Q_PROPERTY(QObject *mailController READ mailController WRITE setMailController NOTIFY
                   mailControllerChanged)

public:
    using ScreenshotFlag::ScreenshotFlag;

    QObject *mailController() const { return m_mailController; }
    void setMailController(QObject *controller)
    {
        if (controller == m_mailController)
            return;
        m_mailController = controller;
        emit mailControllerChanged();
    }

signals:
    void mailControllerChanged();

private:
    QObject *m_mailController = nullptr;
};
