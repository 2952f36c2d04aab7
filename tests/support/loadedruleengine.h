#pragma once

#include "rules/xaptruleengine.h"
#include "rules/xaptrulematch.h"
#include "rulesfilefolder.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>

// Opens the evaluation steps that the entry points and the body inspections
// build on.
class OpenRuleEngine : public XAPTRuleEngine
{
public:
    using XAPTRuleEngine::contextWithPageContext;
    using XAPTRuleEngine::evaluateScoped;
    using XAPTRuleEngine::replaceRules;
    using XAPTRuleEngine::XAPTRuleEngine;
};

// A rule of a rules file with a Log action; extra members are added or
// replace the given ones.
QJsonObject ruleObject(const QString &id, const QString &scope, const QString &direction,
                       const QJsonObject &extra = {});
// conditions holding {"==": [{"var": field}, value]}.
QJsonObject fieldEquals(const QString &field, const QJsonValue &value);

// Writes the rules into the folder's file and loads an engine over it, on
// this thread; null when either fails.
std::unique_ptr<OpenRuleEngine> loadedRuleEngine(const RulesFileFolder &folder,
                                                 const QJsonArray &rules);
// Loads the rules again into the engine; false when the file was rejected.
bool reloadRules(XAPTRuleEngine &engine, const RulesFileFolder &folder, const QJsonArray &rules);

// The ids of the matches, in their order.
QStringList matchedIds(const QList<XAPTRuleMatch> &matches);
// The "id" of each rule map of a batch map, in their order.
QStringList batchRuleIds(const QVariantMap &batch);
