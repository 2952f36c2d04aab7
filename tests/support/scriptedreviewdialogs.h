#pragma once

#include "controller/review/reviewdialogs.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

// The review dialogs as a test answers them: each save dialog takes the next
// path of the script (cancelled beyond it), each warning the next answer
// (Cancel beyond it), and every call is kept. The script is shared, so the
// test still reads it once the controller owns the dialogs. Main thread.
class ScriptedReviewDialogs : public ReviewDialogs
{
public:
    struct Call
    {
        enum Kind { Save, Message, Confirm } kind = Message;
        QString caption; // the save dialog's caption or the warning's title
        QString text;    // the proposal, the message or the warning's text
    };
    struct Script
    {
        QStringList savePaths;
        QList<bool> confirmations;
        // Runs while a save dialog shows, before it answers.
        std::function<void()> whileSaveShows;
        QList<Call> calls;

        QList<Call> callsOf(Call::Kind kind) const;
        QStringList messages() const;
    };

    explicit ScriptedReviewDialogs(std::shared_ptr<Script> script);

    QString askSavePath(const QString &caption, const QString &proposal) override;
    void showMessage(const QString &text) override;
    bool confirmSave(const QString &title, const QString &text) override;

private:
    std::shared_ptr<Script> m_script;
};
