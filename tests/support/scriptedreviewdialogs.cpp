/*
 * Answers the dialogs from a shared script and records each call in it before answering. Answers
 * are taken from the front of their lists, so they are used up in the order written.
 */
#include "scriptedreviewdialogs.h"

QList<ScriptedReviewDialogs::Call>
ScriptedReviewDialogs::Script::callsOf(Call::Kind kind) const
{
    QList<Call> result;
    for (const Call &call : calls) {
        if (call.kind == kind)
            result << call;
    }
    return result;
}

QStringList ScriptedReviewDialogs::Script::messages() const
{
    QStringList result;
    for (const Call &call : callsOf(Call::Message))
        result << call.text;
    return result;
}

ScriptedReviewDialogs::ScriptedReviewDialogs(std::shared_ptr<Script> script)
    : m_script(std::move(script))
{
}

QString ScriptedReviewDialogs::askSavePath(const QString &caption, const QString &proposal)
{
    m_script->calls << Call{Call::Save, caption, proposal};
    // Runs after the call is recorded and before a path is taken, so the hook can inspect that
    // call or still add its answer.
    if (m_script->whileSaveShows)
        m_script->whileSaveShows();
    return m_script->savePaths.isEmpty() ? QString() : m_script->savePaths.takeFirst();
}

void ScriptedReviewDialogs::showMessage(const QString &text)
{
    m_script->calls << Call{Call::Message, QString(), text};
}

bool ScriptedReviewDialogs::confirmSave(const QString &title, const QString &text)
{
    m_script->calls << Call{Call::Confirm, title, text};
    // The emptiness test comes first because takeFirst() needs a non-empty list.
    return !m_script->confirmations.isEmpty() && m_script->confirmations.takeFirst();
}
