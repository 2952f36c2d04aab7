#pragma once

#include <QJsonValue>

#include <functional>

// Replaces a rule's conditions before they are evaluated. Sets the flag to
// false when the conditions use something in a form it cannot answer; the
// rule is then skipped.
using XAPTConditionsRewriter = std::function<QJsonValue(const QJsonValue &, bool *)>;
