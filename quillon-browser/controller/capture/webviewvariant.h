#pragma once

#include "enginebridge/webviewadapter.h"

#include <QObject>
#include <QVariant>

// QML hands views over as variants; a variant that holds no web view is none.
inline QQuickWebEngineView *webViewOf(const QVariant &value)
{
    return qobject_cast<QQuickWebEngineView *>(value.value<QObject *>());
}

// The view as QML and the capture engine take it; an empty variant for none.
inline QVariant variantOf(QQuickWebEngineView *view)
{
    return view ? QVariant::fromValue<QObject *>(view) : QVariant();
}
