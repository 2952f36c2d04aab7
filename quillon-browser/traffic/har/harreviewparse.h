#pragma once

#include "traffic/har/harreviewmodel.h"

#include <QString>

#include <atomic>
#include <memory>

// Reads the HAR at path with the streaming reader and builds the review list:
// one row per entry, the summary figures and the waterfall. A set cancel flag
// gives an empty result; a file the review cannot show gives only an error.
// Any thread.
HarReviewModel::ParseResult parseHarForReview(const QString &path,
                                              const std::shared_ptr<std::atomic<bool>> &cancel);
