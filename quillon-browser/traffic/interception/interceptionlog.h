/*
 * Declares the logging category so that several sources can share it.
 */
#pragma once

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcInterception) // "sablonet.browser.interception"
