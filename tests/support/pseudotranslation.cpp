/*
 * Installs or removes the owned translator for the whole application and has the engine, when one
 * was set, evaluate its bindings again.
 */
#include "pseudotranslation.h"

#include <QCoreApplication>
#include <QQmlEngine>

PseudoTranslation::PseudoTranslation(std::unique_ptr<QTranslator> translator)
    : m_translator(std::move(translator))
{
}

PseudoTranslation::~PseudoTranslation()
{
    // Takes the translator out of the application before m_translator frees it.
    setEnabled(false);
}

void PseudoTranslation::setEnabled(bool enabled)
{
    if (enabled == m_enabled)
        return;
    m_enabled = enabled;
    if (enabled)
        QCoreApplication::installTranslator(m_translator.get());
    else
        QCoreApplication::removeTranslator(m_translator.get());
    if (m_engine)
        m_engine->retranslate();
    emit enabledChanged();
}
