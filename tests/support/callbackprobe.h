#pragma once

#include <QJSValue>
#include <QList>
#include <QObject>

class QJSEngine;

// Stands for a QML callback of one boolean: callback() gives a callable of
// the engine that records each answer here, in order. Main thread only.
class CallbackProbe : public QObject
{
    Q_OBJECT

public:
    QList<bool> answers;

    Q_INVOKABLE void answer(bool ready);
    QJSValue callback(QJSEngine *engine);

signals:
    // After the answer was recorded: what else held at that moment can be read.
    void answered(bool ready);
};
