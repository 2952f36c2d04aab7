#pragma once

#include <QObject>

// The controller's capture flag as the browser's documents read it (quillon.isScreenshot),
// published by tests that switch it themselves.
class ScreenshotFlag : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool isScreenshot READ isScreenshot WRITE setScreenshot NOTIFY isScreenshotChanged)

public:
    using QObject::QObject;

    bool isScreenshot() const { return m_screenshot; }
    void setScreenshot(bool screenshot)
    {
        if (screenshot == m_screenshot)
            return;
        m_screenshot = screenshot;
        emit isScreenshotChanged();
    }

signals:
    void isScreenshotChanged();

private:
    bool m_screenshot = false;
};
