#pragma once

#include <QObject>
#include <QString>

#include <functional>

class ReviewDialogs;

// The unencrypted export of a secure download archive in a review: the
// password check and the export each run as one task on the thread pool, the
// save dialog between them. One export at a time. The password reaches only
// the two archive tasks and lives only in their continuations. GUI thread.
class SecureArchiveExport : public QObject
{
    Q_OBJECT

public:
    // dialogs gives the review's current save dialogs at each question.
    explicit SecureArchiveExport(std::function<ReviewDialogs &()> dialogs,
                                 QObject *parent = nullptr);

    // The file is a secure archive of the acquisition folder and no export runs.
    bool canExport(const QString &path, const QString &acquisitionFolder) const;
    // Checks the password, asks for a destination outside the acquisition
    // folder and writes the original there; nothing while another export runs.
    void start(const QString &path, const QString &password, const QString &acquisitionFolder);

signals:
    void failed(QString message);

private:
    void runTask(std::function<bool()> task, std::function<void(bool)> done);
    void askTarget(const QString &archive, const QString &original, const QString &password,
                   const QString &acquisitionFolder);
    void end(bool exported);

    std::function<ReviewDialogs &()> m_dialogs;
    bool m_inProgress = false;
};
