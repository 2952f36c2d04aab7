#pragma once

#include "norvalib_global.h"

#include "rules/rrlive.h"

#include <QMutex>
#include <QObject>
#include <QPointer>

#include <atomic>
#include <memory>

class LegacyRuleSet;
class RequestResponse;

namespace json_logic {
class JsonLogic;
}

// The older block rules: JsonLogic conditions in the per-user files
// "request.config.json" and "response.config.json". The first condition that
// holds for an exchange blocks it and reports the block through the live tree.
// Checks may run on several threads at once and beside load: each check works
// on the condition sets that were current when it began. A condition that
// cannot be evaluated (or yields no boolean) is logged and blocks nothing.
class NORVALIB_EXPORT Rules : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool enabled READ enabled WRITE setEnabled NOTIFY enabledChanged)

public:
    // Reads both files.
    Rules(RRLive *liveTree, QObject *parent = nullptr);
    ~Rules() override;

    bool enabled() const;
    void setEnabled(const bool &enabled);

    // The host offers each exchange twice, before its body is known and with
    // it; a side runs only on the call whose hasBody says whether its file
    // reads the body. True when the exchange was blocked (reason "request").
    bool blockRequest(RequestResponse *request, bool hasBody);
    // As blockRequest for the response side (reason "response").
    bool blockResponse(RequestResponse *request, bool hasBody);

public slots:
    // Reads both files again; until then changed files change nothing.
    void load();

signals:
    void enabledChanged();

private:
    enum class Side { Request, Response };

    // The side's name, also the blocked reason it gives.
    static QString nameOf(Side side);
    std::shared_ptr<const LegacyRuleSet> rulesOf(Side side) const;
    bool needToProcess(const LegacyRuleSet &rules, bool hasBody) const;
    bool check(Side side, RequestResponse *request, bool hasBody);
    bool anyConditionHolds(Side side, const LegacyRuleSet &rules,
                           const RequestResponse *request) const;
    void reportBlock(RequestResponse *request, Side side);

    QPointer<RRLive> m_liveTree;
    // Replaced whole by load under m_rulesLock; checks hold their own copy.
    std::shared_ptr<const LegacyRuleSet> m_requestRules;
    std::shared_ptr<const LegacyRuleSet> m_responseRules;
    json_logic::JsonLogic *m_logic;
    std::atomic<bool> m_enabled{false};
    mutable QMutex m_rulesLock;
};
