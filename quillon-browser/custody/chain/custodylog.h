/*
 * Declares the logging category so that including sources can write to it.
 */
#pragma once

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcCustody) // "sablonet.browser.custody"
