#pragma once

#include <QString>

#include <functional>

// What one evidence writer's artifact has come to: its failures, each distinct text reported
// once in a row through the callback, the last one kept, and whether the file was opened,
// finalised and closed. Used on the writer's thread only.
class SqliteEvidenceOutcome
{
public:
    using ErrorCallback = std::function<void(const QString &message)>;

    // What a writer's finalisation answers.
    struct Report
    {
        bool succeeded = false; // the writer never failed
        bool complete = false;  // see complete()
        QString lastError;
    };

    explicit SqliteEvidenceOutcome(ErrorCallback onError);

    // Records the failure; answers false so that a step can return it.
    bool fail(const QString &message);
    bool failed() const { return m_failed; }
    QString lastError() const { return m_lastError; }

    void setOpened() { m_opened = true; }
    void setClosed() { m_closed = true; }
    bool isFinalized() const { return m_finalized; }
    void setFinalized() { m_finalized = true; }
    // Sets finalised; true when it was not set before, so that the caller seals now.
    bool finalizeOnce();
    // Opened, finalised and closed without any failure.
    bool complete() const;
    Report report() const { return {!m_failed, complete(), m_lastError}; }

private:
    ErrorCallback m_onError;
    QString m_lastError;
    QString m_lastReportedError;
    bool m_failed = false;
    bool m_opened = false;
    bool m_closed = false;
    bool m_finalized = false;
};
