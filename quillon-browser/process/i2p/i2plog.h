#pragma once

#include <QLoggingCategory>

// The I2P route's log lines.
Q_DECLARE_LOGGING_CATEGORY(lcI2p)
