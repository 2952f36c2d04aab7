#pragma once

#include <QLoggingCategory>

// The acquisition system guard's log lines.
Q_DECLARE_LOGGING_CATEGORY(lcSystemGuard)
