#pragma once

#include "norvalib_global.h"

#include "rules/xaptbodyevaluationresult.h"
#include "rules/xaptconditionsrewriter.h"
#include "rules/xaptruleactiontype.h"
#include "rules/xaptruledefinition.h"
#include "rules/xaptruledirection.h"
#include "rules/xaptrulematch.h"
#include "rules/xaptrulescope.h"
#include "rules/xaptrulesnapshot.h"

#include <QHash>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QMutex>
#include <QObject>
#include <QReadWriteLock>
#include <QSharedPointer>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

#include <optional>

class RequestResponse;
class XAPTBodyPredicatePlan;
struct XAPTCompiledConditions;
struct XAPTRequestBodyInspection;

// The live rule set of a browser host and what rule evaluation keeps between
// events. Evaluation and body inspection may run on any thread, several at a
// time; the batch members belong to the thread the object lives in.
class NORVALIB_EXPORT XAPTRuleEngine : public QObject
{
    Q_OBJECT
    // Recomputed on every read when no path was configured.
    Q_PROPERTY(QString rulesFilePath READ rulesFilePath CONSTANT)
    Q_PROPERTY(int ruleCount READ ruleCount NOTIFY rulesChanged)
    Q_PROPERTY(QVariantList ruleRows READ ruleRows NOTIFY rulesChanged)
    Q_PROPERTY(QVariantMap lastMatchedRule READ lastMatchedRule NOTIFY lastMatchedRuleChanged)
    Q_PROPERTY(QString lastLoadError READ lastLoadError NOTIFY loadStateChanged)

public:
    // An empty path selects the default rules file. Neither reads a file; the
    // first engine of the process adds the extra condition operators.
    explicit XAPTRuleEngine(const QString &rulesFilePath, QObject *parent = nullptr);
    explicit XAPTRuleEngine(QObject *parent = nullptr);
    // Pending request-body inspections are dropped unfinished: their requests
    // are not touched.
    ~XAPTRuleEngine() override;

    // The constructor's path, native separators turned to "/", without surrounding blanks.
    QString configuredPath() const { return m_configuredPath; }
    // The configured path, else the per-user "rules.json" of the domain set now.
    QString rulesFilePath() const;

    // Replaces the rules by those of the rules file, or keeps them and says why
    // not: a rejected file changes nothing but the load error. A missing file
    // is no error and leaves no rules. The object's thread only, as are the two
    // override calls: they touch the matched-rule state.
    Q_INVOKABLE bool load();

    int ruleCount() const;
    // Copies of the rules of that scope, in rule order.
    QList<XAPTRuleDefinition> rulesForScope(XAPTRuleScope scope) const;
    bool hasLoadError() const;
    // "path: reason" of the last rejected load; empty after a successful one.
    QString lastLoadError() const;

    // One map per rule in rule order, with the file's and the effective enabled state.
    QVariantList ruleRows() const;
    // Switches the rule with that id (trimmed, exact) on or off until the next
    // successful load; false, and nothing changed, when no rule has it.
    Q_INVOKABLE bool setRuleRuntimeEnabled(const QString &ruleId, bool enabled);
    // Every rule back to the state its file gives it.
    Q_INVOKABLE void clearRuleRuntimeOverrides();

    // The last rule of the newest batch, with its "sequence"; empty before the first.
    QVariantMap lastMatchedRule() const { return m_lastMatchedRule; }
    // The newest batch: its "sequence", "count" and "rules"; empty before the first.
    Q_INVOKABLE QVariantMap lastMatchedRuleBatch() const { return m_lastMatchedRuleBatch; }
    // The kept batches numbered above sequence, oldest first: 0 gives all of them.
    Q_INVOKABLE QVariantList matchedRuleBatchesSince(quint64 sequence) const;

    // Facts about the page that every evaluated context is given, under its
    // own keys where the context lacks them and whole under "page_context".
    // An empty object turns the merge off. Any thread.
    QJsonObject pageContext() const;
    void setPageContext(const QJsonObject &context);

    // Every enabled rule of the scope that the event's direction, its targets
    // and its conditions accept, in rule order. Any thread, several at once;
    // the matches are remembered as one batch on the object's thread.
    QList<XAPTRuleMatch> evaluate(XAPTRuleScope scope, XAPTRuleDirection direction,
                                  const QJsonObject &context);
    // The captured exchange at its moments: the page loaded, the request sent
    // (without, then with its body), the response received (headers, then
    // body). Each runs the scopes of its moment; a rule whose conditions read a
    // body runs at body time only. A null record gives the page context alone.
    QList<XAPTRuleMatch> evaluatePageLoad(const RequestResponse *record);
    QList<XAPTRuleMatch> evaluateRequest(const RequestResponse *record, bool withBody);
    QList<XAPTRuleMatch> evaluateResponse(const RequestResponse *record, bool withBody);

    // A request body inspected while it uploads, in bounded memory: begin once
    // (false for a null record or an id already pending), consume the bytes in
    // order (bytes consumed so far, or -1 for an unknown id or bad arguments),
    // finish once. Finishing gives the record the first 65536 bytes and the true
    // size and, when asked, evaluates the rules that read the body. Any thread;
    // calls for one id are serialised. The record must outlive the inspection.
    bool beginRequestBodyInspection(unsigned int requestId, RequestResponse *record);
    qint64 consumeRequestBodyInspection(unsigned int requestId, const char *data, qint64 length);
    XAPTBodyEvaluationResult finishRequestBodyInspection(unsigned int requestId, bool evaluate);
    // Whether an enabled rule could read a request body: a caller streams only then.
    bool hasEnabledRequestBodyInspectionRules() const;

    // The rules that read a response body or a script's content, evaluated over
    // a body streamed through one predicate plan, never held whole. The stream
    // leaves the record's body and size alone; the file gives the record the
    // size read. The file's failures give no matches and their text in *error.
    QList<XAPTRuleMatch> evaluateResponseBodyStream(RequestResponse *record, const char *data,
                                                    qint64 length);
    QList<XAPTRuleMatch> evaluateResponseBodyFile(RequestResponse *record, const QString &path,
                                                  QString *error = nullptr);
    // Whether an enabled inbound response rule targeting the record has a
    // TranslateOnReceive action, so that the body must be held back. The
    // conditions are not evaluated.
    bool hasPotentialResponseBodyTransforms(const RequestResponse *record) const;

    // Names are read leniently (see normalizedKey); a text that names nothing reads as
    // Unknown, except that an empty direction reads as Both. Writing gives the canonical
    // form, "Unknown" for Unknown and for any number outside the enumeration.
    static XAPTRuleScope scopeFromString(const QString &text);
    static QString scopeToString(XAPTRuleScope scope);
    static XAPTRuleDirection directionFromString(const QString &text);
    static QString directionToString(XAPTRuleDirection direction);
    static XAPTRuleActionType actionTypeFromString(const QString &text);
    static QString actionTypeToString(XAPTRuleActionType type);

signals:
    // The rule list, the rule rows or the overrides changed.
    void rulesChanged();
    void lastMatchedRuleChanged();
    // A load ended; the load error may have changed.
    void loadStateChanged();
    void loadFailed(const QString &message);

protected:
    // Trimmed, lower-cased, and without any "_", "-", " ", "." or "/".
    static QString normalizedKey(const QString &text);
    // Every named scope belongs to exactly one of the three classes; Unknown to none.
    static bool isInboundScope(XAPTRuleScope scope);
    static bool isOutboundScope(XAPTRuleScope scope);
    static bool isBothOnlyScope(XAPTRuleScope scope);
    // True only for the one direction of the scope's class: Both for a both-only scope.
    static bool directionAllowedForScope(XAPTRuleScope scope, XAPTRuleDirection direction);
    // Whether a rule of this scope and direction applies to an event of eventDirection.
    static bool directionMatches(XAPTRuleScope scope, XAPTRuleDirection ruleDirection,
                                 XAPTRuleDirection eventDirection);
    // Whether a "var" anywhere in the conditions reads one of the fields (exact names);
    // true for an empty field list.
    static bool conditionsReferenceAnyField(const QJsonValue &conditions,
                                            const QStringList &fields);
    // The capability catalogue asked with the canonical string forms, so its exact
    // names never refuse what the engine read; Unknown is never implemented or allowed.
    static bool scopeImplemented(XAPTRuleScope scope);
    static bool actionAllowedForScope(XAPTRuleScope scope, XAPTRuleActionType type);
    static bool actionAllowedForConditions(XAPTRuleScope scope, XAPTRuleActionType type,
                                           const QJsonObject &conditions);
    // Whether the rule's domain and URL patterns accept the host and the URLs
    // of the event the context describes; a redirected response may match by
    // its own URL.
    static bool ruleTargetMatches(const XAPTRuleDefinition &rule, const QJsonObject &context);
    // The host test: trimmed "" and "*" take everything, "*.a.test" takes a.test
    // too, otherwise a whole-text path wildcard ignoring case (see PathWildcard).
    static bool wildcardMatches(const QString &pattern, const QString &value);
    // The host test over the whole URL, then for a pattern beginning with "/"
    // over the URL's decoded path and readable query ("/login?next=home").
    static bool urlPatternMatches(const QString &pattern, const QString &url);

    // The rule contexts of a captured exchange, the condition vocabulary: empty
    // for a null record. Bodies enter only when asked for, as previews; the
    // record must not change while its context is built.
    static QJsonObject requestContext(const RequestResponse *record, bool withBodies);
    static QJsonObject scriptDownloadContext(const RequestResponse *record, bool withBody);
    static QJsonObject responseContext(const RequestResponse *record, bool withBodies);
    // The response context without bodies, with the page's title and load facts.
    static QJsonObject pageLoadContext(const RequestResponse *record);

    // The context with the page context's keys it lacks, and the page context
    // under "page_context"; unchanged while the page context is empty.
    QJsonObject contextWithPageContext(const QJsonObject &context) const;
    // evaluate, where a rule takes part only when its conditions read one of
    // the required fields (when given) and none of the excluded ones; a
    // rewriter replaces each rule's conditions before they are evaluated.
    QList<XAPTRuleMatch> evaluateScoped(XAPTRuleScope scope, XAPTRuleDirection direction,
                                        const QJsonObject &context,
                                        const QStringList &requiredFields,
                                        const QStringList &excludedFields,
                                        const XAPTConditionsRewriter &rewriter);

    // The rules, overrides and compiled conditions as they are now, copied under
    // the read lock: a load committed meanwhile leaves the copy as it was.
    XAPTRuleSnapshot snapshot() const;
    // Commits a checked rule set: puts the rules in rule order, then swaps them in
    // with their compiled conditions in one step, dropping the overrides and the
    // load error.
    void replaceRules(QList<XAPTRuleDefinition> rules,
                      QHash<int, QSharedPointer<XAPTCompiledConditions>> compiledConditions);
    // Files an inspection under its request id; false, and the table unchanged,
    // when that id has one already.
    bool insertRequestBodyInspection(quint32 requestId,
                                     const QSharedPointer<XAPTRequestBodyInspection> &inspection);

private:
    // The reader parses and checks with the vocabulary above.
    friend class XAPTRulesFileReader;

    // Never fail: what cannot be read takes its default, an unreadable action type
    // reads as Unknown. Actions of type Unknown are left out of the rule.
    static XAPTRuleDefinition parseRule(const QJsonObject &object, int position);
    static XAPTRuleAction parseAction(const QJsonValue &value);

    // Swaps the set in, forgets what the old rules matched, then tells.
    void commitRules(QList<XAPTRuleDefinition> rules,
                     QHash<int, QSharedPointer<XAPTCompiledConditions>> compiledConditions);
    void reject(const QString &text);
    // Shows a changed enabled state of the rule in the last matched rule, when it is that rule.
    void refreshLastMatchedRule(const QString &ruleId, bool enabled, bool overridden);

    // What a user interface shows of a rule in that scope, with the given state.
    static QVariantMap ruleStateMap(const XAPTRuleDefinition &rule, XAPTRuleScope scope,
                                    bool enabled, bool overridden);
    // ruleStateMap of a match, with the evaluation's "matchedAt".
    QVariantMap matchedRuleMap(const XAPTRuleDefinition &rule, XAPTRuleScope scope,
                               const QString &matchedAt, bool enabled, bool overridden) const;
    // Why the rule sits the event out, as its debug line (empty unless debug);
    // nothing when it goes on to its conditions.
    static std::optional<QString> skipLine(const XAPTRuleDefinition &rule, bool enabled,
                                           XAPTRuleDirection direction, const QJsonObject &context,
                                           const QStringList &requiredFields,
                                           const QStringList &excludedFields, bool debug);

    // The inspection filed under the id, shared; taken out of the table by take.
    QSharedPointer<XAPTRequestBodyInspection> requestBodyInspection(quint32 requestId);
    QSharedPointer<XAPTRequestBodyInspection> takeRequestBodyInspection(quint32 requestId);
    // One plan over what the enabled response, response-body and script rules
    // ask of a response body.
    XAPTBodyPredicatePlan responseBodyPlan() const;
    // The body passes of a response whose body went through the plan behind
    // the rewriters: ResponseBody, Response, then ScriptDownload for a script.
    QList<XAPTRuleMatch> evaluateResponseBodyPredicates(
        RequestResponse *record, const XAPTConditionsRewriter &responseBody,
        const XAPTConditionsRewriter &scriptContent);

    // Stores the maps of one evaluation as a batch: at once on the object's
    // thread, else queued to it without waiting.
    void rememberMatchedRuleBatch(const QVariantList &maps);
    // Numbers the maps as the next batch and keeps the newest 512; the object's thread.
    void storeMatchedRuleBatch(const QVariantList &maps);

    // Guarded by m_rulesLock.
    QList<XAPTRuleDefinition> m_rules;
    QHash<int, QSharedPointer<XAPTCompiledConditions>> m_compiledConditions;
    // Written by the constructor only.
    const QString m_configuredPath;
    // Guarded by m_rulesLock.
    QString m_lastLoadError;
    QHash<QString, bool> m_runtimeOverrides;
    // Held by readers only to copy; never while a signal is emitted.
    mutable QReadWriteLock m_rulesLock{QReadWriteLock::NonRecursive};
    // The object's thread only.
    QVariantMap m_lastMatchedRule;
    QVariantMap m_lastMatchedRuleBatch;
    QVariantList m_matchedRuleBatches;
    // Guarded by m_pageContextMutex.
    QJsonObject m_pageContext;
    mutable QMutex m_pageContextMutex;
    // Guarded by m_inspectionsMutex, never taken while m_rulesLock is held.
    QHash<quint32, QSharedPointer<XAPTRequestBodyInspection>> m_requestBodyInspections;
    QMutex m_inspectionsMutex;
    // The object's thread only: number of the newest batch.
    quint64 m_batchSequence = 0;
};
