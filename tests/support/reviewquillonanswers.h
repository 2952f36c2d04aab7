#pragma once

#include <QObject>

// What the review's screens ask of the controller when a test shows them without it: whether
// a file is there, answered as the controller answers it, and the ordinary palette (not the
// screenshot one) that the chrome's scroll bars read. Published as `quillon`.
class ReviewQuillonAnswers : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool isScreenshot READ isScreenshot CONSTANT)

public:
    Q_INVOKABLE bool fileExist(const QString &path) const;
    bool isScreenshot() const { return false; }
};
