#pragma once

#include <QString>
#include <QVariantMap>

// One progress message a hook sent to the test bridge, with the payload it described.
struct RuleHookDiagnostic
{
    QString message;
    QVariantMap payload;
};
