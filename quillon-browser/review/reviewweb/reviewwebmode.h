#pragma once

#include "review/reviewweb/reviewurlpolicy.h"

#include <QObject>

#include <memory>

class QQmlEngine;
class ReviewNetworkAccessFactory;

// The review mode of a QML engine: the rule that the engine's review web
// profiles give their guards, and the engine's own network access, which
// reaches only files, resources and inline data. A child of its engine.
// GUI thread.
class ReviewWebMode : public QObject
{
    Q_OBJECT
public:
    ~ReviewWebMode() override;

    // Before the engine loads a document: a network access made earlier
    // would keep going out. A second call replaces the rule for the
    // profiles made after it.
    static void install(QQmlEngine *engine, const ReviewUrlPolicy &policy);
    // Null for a null engine or one not in review mode.
    static const ReviewWebMode *of(const QQmlEngine *engine);

    const ReviewUrlPolicy &policy() const;

private:
    ReviewWebMode(QQmlEngine *engine, const ReviewUrlPolicy &policy);

    ReviewUrlPolicy m_policy;
    // The engine does not own it; it asks it only while it lives.
    std::unique_ptr<ReviewNetworkAccessFactory> m_networkAccess;
};
