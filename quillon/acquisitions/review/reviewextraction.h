#pragma once

#include <QCoreApplication>
#include <QSharedPointer>
#include <QString>
#include <QStringList>

#include <functional>

class Bit7zWrapper;
class Storage;

// Rebuilds a finished acquisition's working folder (the review copy) from its
// packages: for a closed case first the case package, then the acquisition
// archive, every evidence and mail package with its inner archive, and the
// retained side files. Runs on a worker thread over a storage frozen on the
// acquisition before it starts, so the GUI thread's session and selection may
// change meanwhile; it reports back only through its hooks.
class ReviewExtraction
{
    // Its texts are the controller's.
    Q_DECLARE_TR_FUNCTIONS(QuillonController)

public:
    struct Target
    {
        // Frozen on the case and the acquisition.
        QSharedPointer<const Storage> storage;
        QStringList evidenceIds;
        QStringList mailIds;
    };
    struct Hooks
    {
        // Polled between steps and by every progress callback.
        std::function<bool()> cancelled;
        // A progress text for the status line; called on the worker thread.
        std::function<void(const QString &)> status;
        // A main window function by name (askOpenPassword, closeSpinner).
        std::function<void(const char *)> window;
    };
    struct State
    {
        bool result = true;
        bool packagedWithWarnings = false;
        // "<path>: <reason>" per tolerated failure.
        QStringList issues;
        // Only for a closed case's package.
        QString password;
    };

    ReviewExtraction(Target target, Hooks hooks);

    // Leaves what was extracted in place, whatever the outcome.
    void run(State &state) const;

    // Whether the archive entry is the file of path at the archive's top level,
    // ignoring letter case.
    static bool isMatchingArchiveEntry(const QString &entry, const QString &path);
    // The entry's name when it lies at the top level ("./" prefixes dropped);
    // empty for a folder entry or a deeper one.
    static QString normalizedTopLevelEntry(const QString &entry);

private:
    // The files kept beside the acquisition folder that a review shows inside it.
    static QStringList retainedSideFiles(const Storage &storage);
    struct PackageTexts
    {
        QString progress;
        QString packageFailure;
        QString innerFailure;
        QString packageIssue;
        QString innerIssue;
    };

    bool extractFromCasePackage(Bit7zWrapper &archives, const Storage &storage,
                                State &state) const;
    bool extractAcquisitionArchive(Bit7zWrapper &archives, const Storage &storage,
                                   State &state) const;
    void extractPackages(Bit7zWrapper &archives, const QStringList &ids, const PackageTexts &texts,
                         State &state) const;
    bool extractPackage(Bit7zWrapper &archives, const Storage &storage, int number, int total,
                        const PackageTexts &texts, State &state) const;
    void copySideFiles(const Storage &storage) const;
    static void recordIssue(State &state, const QString &path, const QString &reason);
    // Shows the text with the value in its first open placeholder; false once
    // cancelled.
    std::function<bool(quint64)> progress(const QString &text) const;
    bool cancelled() const { return m_hooks.cancelled(); }

    Target m_target;
    Hooks m_hooks;
};
