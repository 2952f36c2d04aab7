#pragma once

#include <QObject>
#include <QScopeGuard>

#include <functional>

// What runs in the case manager now, and so whether a command may start and
// why not: the evidence export and the case operations are held here; the
// integrity run, the capture's start, the case files, the review's cleanup
// and the browser are asked through the checks given, their owners' own.
// A refusal is logged with the name of the command refused. Main thread only.
class CommandGate : public QObject
{
    Q_OBJECT

public:
    enum class Refusal {
        None,
        EvidenceExport,
        IntegrityRun,
        CaptureStartup,
        CaseFileOperation,
        ReviewCleanup,
    };
    Q_ENUM(Refusal)

    struct Checks
    {
        std::function<bool()> integrityRunning;
        std::function<bool()> captureStarting;
        std::function<bool()> caseFilesBusy;
        std::function<bool()> reviewCleanupRunning;
        std::function<bool()> browserRunning;
    };

    explicit CommandGate(Checks checks, QObject *parent = nullptr);

    // The first work that forbids a command now, logged; None when none does.
    Refusal refuse(const char *caller) const;
    // As refuse, and the removal of a review's copy forbids it too.
    Refusal refuseDuringReviewCleanup(const char *caller) const;
    // A verification, a review's cleanup, a case operation or the browser
    // holds the selected case.
    bool caseHeld() const;
    // Nothing runs that touches the selected case: its files may change.
    bool caseFree() const;

    bool evidenceExportRunning() const { return m_evidenceExportRunning; }
    // Signals only on a change.
    void setEvidenceExportRunning(bool running);
    // A case operation runs until the returned guard goes; then what ran
    // before is restored.
    [[nodiscard]] QScopeGuard<std::function<void()>> holdCaseOperation();

signals:
    void evidenceExportRunningChanged();
    void caseOperationRunningChanged();

private:
    Checks m_checks;
    bool m_evidenceExportRunning = false;
    bool m_caseOperationRunning = false;
};
