#pragma once

#include <QObject>
#include <QTranslator>

#include <memory>

class QQmlEngine;

// A translation the cases of a Qt Quick Test switch on and off through
// `enabled`, so that what a document leaves untranslated, or lays out for one
// text length only, shows. The engine, when given, retranslates its bindings.
class PseudoTranslation : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool enabled READ enabled WRITE setEnabled NOTIFY enabledChanged)

public:
    explicit PseudoTranslation(std::unique_ptr<QTranslator> translator);
    ~PseudoTranslation() override;

    void setEngine(QQmlEngine *engine) { m_engine = engine; }
    bool enabled() const { return m_enabled; }
    void setEnabled(bool enabled);

signals:
    void enabledChanged();

private:
    std::unique_ptr<QTranslator> m_translator;
    QQmlEngine *m_engine = nullptr;
    bool m_enabled = false;
};
