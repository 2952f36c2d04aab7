#pragma once

#include "vevovovirlib_global.h"

#include <QJsonObject>
#include <QString>

// Ties a view to its DevTools target without touching the page's own world: the
// view's page holds a token in an isolated world of the layer's own, where page
// scripts cannot see it, and DevTools reads it back in the target's isolated
// execution contexts.
// Thread: GUI thread.
class VEVOVOVIRLIB_EXPORT ViewToken
{
public:
    // The isolated world of the token; no other script of the suite runs in it.
    static constexpr quint32 WorldId = 243;

    // Runs the script that stores the token in the current document of the view
    // (QQuickWebEngineView* or QWebEnginePage*); false when the object is neither.
    // A page that has loaded nothing yet has no document: the call does nothing.
    static bool write(QObject *view, const QString &token);
    // The expression for Runtime.evaluate that yields the token ("" when none).
    static QString readExpression();
    // The token of a Runtime.evaluate result; empty when none.
    static QString fromEvaluation(const QJsonObject &result);
};
