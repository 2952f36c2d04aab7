#pragma once

#include <QObject>

// The attachments of the selected case, published to the windows; busy while
// a case-file operation runs, and the commands that touch the case wait.
class CaseFilesModel : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)

public:
    explicit CaseFilesModel(QObject *parent = nullptr);

    bool busy() const { return m_busy; }

signals:
    void busyChanged();

private:
    bool m_busy = false;
};
