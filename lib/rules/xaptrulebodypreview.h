#pragma once

#include "norvalib_global.h"

#include <QString>
#include <QtGlobal>

#include <optional>

// How many bytes of a request, response or script body a rule context holds,
// from the texts of XAPT_RULE_BODY_PREVIEW_BYTES and XAPT_RULE_MAX_BODY_BYTES
// (nullopt: not set). The second only stands in for a preview text that is not
// set; a text that is no positive decimal number gives 65536, a larger one
// than 16 MiB gives 16 MiB.
NORVALIB_EXPORT qint64 ruleBodyPreviewBytesFrom(const std::optional<QString> &previewText,
                                                const std::optional<QString> &maxBodyText);
// The limit of this process: the environment as the first call found it.
NORVALIB_EXPORT qint64 ruleBodyPreviewBytes();
