#pragma once

#include <QObject>
#include <QString>
#include <QVariant>

class QQmlEngine;

// Lets a case publish stand-ins for the context properties the documents read
// (`controller`, `loader`, `splash`) on its engine's root context, and take one
// away again by publishing null. Bindings that read the name follow at once.
class ContextPublisher : public QObject
{
    Q_OBJECT
    // The installed data folder where the program finds its animations.
    Q_PROPERTY(QString installedDataFolder READ installedDataFolder CONSTANT)

public:
    explicit ContextPublisher(QQmlEngine *engine);

    Q_INVOKABLE void publish(const QString &name, const QVariant &value);
    QString installedDataFolder() const;

private:
    QQmlEngine *m_engine;
};
