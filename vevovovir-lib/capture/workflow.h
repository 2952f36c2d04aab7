#pragma once

#include "vevovovirlib_global.h"

#include <QObject>
#include <QString>

class QQuickWebEngineView;
class Vevovovir;

// Runs a domain's before-page-shot script in the page's own script world, just
// before a page or element shot. The parent is the engine.
class VEVOVOVIRLIB_EXPORT Workflow : public QObject
{
    Q_OBJECT

public:
    explicit Workflow(QObject *parent);

    void runBeforePageShot(const QString &url, QQuickWebEngineView *view);

private:
    Vevovovir *m_engine;
};
