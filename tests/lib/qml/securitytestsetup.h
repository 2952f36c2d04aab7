#pragma once

#include "pseudotranslationsetup.h"

// The set-up of the security component cases: the library initialised as a
// window program does before it loads QML, `securityHost`, which creates and
// configures facades in native code and reads the X11 selections, and
// `pseudoTranslation`, which marks every translated text while switched on.
class SecurityTestSetUp : public PseudoTranslationSetUp
{
public:
    SecurityTestSetUp();

    void beforeEngine() override;
    void engineAvailable(QQmlEngine *engine) override;
};
