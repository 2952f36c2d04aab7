// The set-up of the detail texts' cases: a translation the cases switch on and off that
// changes every translatable text, so that what stays as written shows.
#include "markingtranslator.h"
#include "pseudotranslationsetup.h"

std::unique_ptr<QuickTestSetUp> makeQuickTestSetUp()
{
    return std::make_unique<PseudoTranslationSetUp>(std::make_unique<MarkingTranslator>());
}
