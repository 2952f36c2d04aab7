// The set-up of the capture menu's cases: a pseudo-translation of the menu's texts that the
// cases switch on and off, each text lengthened to about twice its width.
#include "pseudotranslationsetup.h"

namespace {

class LengtheningTranslator : public QTranslator
{
public:
    bool isEmpty() const override { return false; }
    QString translate(const char *context, const char *sourceText, const char *,
                      int) const override
    {
        if (qstrcmp(context, "CaptureOptions") != 0)
            return QString();
        const QString text = QString::fromUtf8(sourceText);
        return QStringLiteral("[") + text + QStringLiteral(" ") + text + QStringLiteral("]");
    }
};

} // namespace

std::unique_ptr<QuickTestSetUp> makeQuickTestSetUp()
{
    return std::make_unique<PseudoTranslationSetUp>(std::make_unique<LengtheningTranslator>());
}
