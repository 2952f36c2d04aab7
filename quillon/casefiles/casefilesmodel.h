#pragma once

#include "casefiles/casefilestore.h"

#include <QObject>

// The attachments of the selected case, published to the windows; busy while
// a case-file operation runs, and the commands that touch the case wait.
class CaseFilesModel : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)
    Q_PROPERTY(bool canWrite READ canWrite NOTIFY canWriteChanged)

public:
    explicit CaseFilesModel(QObject *parent = nullptr);

    bool busy() const { return m_busy; }
    // Files may be added or removed: the controller allows it and a case is
    // chosen.
    bool canWrite() const { return m_canWrite; }
    const CaseFileStore::Context &context() const { return m_context; }

    // The case the next operations work in; kept as it was while one runs,
    // which finishes in the case it began in.
    void setContext(const CaseFileStore::Context &context, bool allowed);

signals:
    void busyChanged();
    void canWriteChanged();

private:
    CaseFileStore::Context m_context;
    bool m_busy = false;
    bool m_canWrite = false;
};
