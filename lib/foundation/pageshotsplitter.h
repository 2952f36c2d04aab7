#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// Binds the page-shot strips (PNG files) below a folder into A4 PDFs of at most
// BatchSize images each, laid out by A4StripLayout. Each PDF is written under a
// staged name and renamed to its final name only once it is complete. All state
// is local to one object, so separate objects may run on separate threads.
class PageshotSplitter
{
public:
    static constexpr int BatchSize = 50;
    // Appended to a PDF's name while it is being written; a PDF that could not
    // be finished keeps it.
    static const QString StagedSuffix;

    PageshotSplitter(const QString &folder, const QString &outputBase);

    // Appends each completed PDF to producedFiles; false at the first image that
    // cannot be placed or PDF that cannot be finished.
    bool run(QStringList &producedFiles) const;

private:
    struct Group
    {
        QStringList images; // sorted by path
        int endIndex = 0;
    };

    QList<Group> collectGroups() const;
    static bool writeGroup(const Group &group, const QString &path);
    static bool publish(const QString &stagedPath, const QString &path);

    QString m_folder;
    QString m_outputBase;
};
