#pragma once

#include <QStringView>

#include <functional>

// Takes one output fragment of a body replacer, in order; false when it could
// not (a failed write), which ends the replacer's run with failure.
using XAPTBodyTextSink = std::function<bool(QStringView fragment)>;
