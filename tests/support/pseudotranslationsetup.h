#pragma once

#include "pseudotranslation.h"
#include "quicktestsetup.h"

// Publishes a PseudoTranslation over the given translator as `pseudoTranslation`.
class PseudoTranslationSetUp : public QuickTestSetUp
{
public:
    explicit PseudoTranslationSetUp(std::unique_ptr<QTranslator> translator)
        : m_translation(std::move(translator))
    {
    }

    void engineAvailable(QQmlEngine *engine) override;

private:
    PseudoTranslation m_translation;
};
