// The set-up of the detail texts' cases: a translation the cases switch on and off that
// changes every translatable text, so that what stays as written shows.
#include "pseudotranslationsetup.h"

namespace {

class MarkingTranslator : public QTranslator
{
public:
    bool isEmpty() const override { return false; }
    QString translate(const char *, const char *sourceText, const char *, int) const override
    {
        return QStringLiteral("~") + QString::fromUtf8(sourceText) + QStringLiteral("~~");
    }
};

} // namespace

std::unique_ptr<QuickTestSetUp> makeQuickTestSetUp()
{
    return std::make_unique<PseudoTranslationSetUp>(std::make_unique<MarkingTranslator>());
}
