/*
 * Swaps the application's translator for that of another language, keeping at most one installed
 * and owned here.
 */
#include "managerlanguage.h"

#include <QCoreApplication>
#include <QQmlEngine>

ManagerLanguage::ManagerLanguage(QQmlEngine *engine)
    : QObject(engine)
    , m_engine(engine)
{
}

ManagerLanguage::~ManagerLanguage()
{
    remove();
}

bool ManagerLanguage::use(const QString &language)
{
    remove();
    bool loaded = true;
    if (!language.isEmpty()) {
        auto translator = std::make_unique<QTranslator>();
        loaded = translator->load(QStringLiteral(":/translations/sablonet_%1.qm").arg(language));
        if (loaded) {
            // Installing does not pass ownership, so the member has to keep the translator alive.
            QCoreApplication::installTranslator(translator.get());
            m_translator = std::move(translator);
        }
    }
    // Also reached after a failed load, when the former translator is already gone and texts must
    // be refreshed.
    m_engine->retranslate();
    return loaded;
}

void ManagerLanguage::remove()
{
    if (!m_translator)
        return;
    QCoreApplication::removeTranslator(m_translator.get());
    m_translator.reset();
}
