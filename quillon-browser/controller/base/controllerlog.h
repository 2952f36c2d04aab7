#pragma once

#include <QLoggingCategory>

// The acquisition controller's log lines.
Q_DECLARE_LOGGING_CATEGORY(lcController)
