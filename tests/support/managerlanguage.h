#pragma once

#include <QObject>
#include <QString>
#include <QTranslator>

#include <memory>

class QQmlEngine;

// The case manager's built translation of one language, as its start-up
// installs it, switched by Qt Quick Test cases through `use()`; the engine's
// bindings are retranslated on every switch.
class ManagerLanguage : public QObject
{
    Q_OBJECT

public:
    explicit ManagerLanguage(QQmlEngine *engine);
    ~ManagerLanguage() override;

    // Installs :/translations/sablonet_<language>.qm in place of the one in use;
    // an empty language goes back to the source texts. False when it does not load.
    Q_INVOKABLE bool use(const QString &language);

private:
    void remove();

    QQmlEngine *m_engine;
    std::unique_ptr<QTranslator> m_translator;
};
