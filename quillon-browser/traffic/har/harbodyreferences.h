#pragma once

#include "harrecorder.h"

#include <QString>

#include <optional>

// Rules on body references shared by the correlation and the document writer.
class HarBodyReferences
{
public:
    // "request" for direction 0, "response" otherwise.
    static QString directionName(quint32 direction);
    // "complete", "incomplete", "storage-error" (any other state too).
    static QString stateName(quint32 state);
    static bool isComplete(const std::optional<HarRecorder::BodyReference> &reference);
    // Any state but complete and incomplete.
    static bool isStorageError(quint32 state);
    // Present and not complete.
    static bool isIncomplete(const std::optional<HarRecorder::BodyReference> &reference);
    // Empty when the reference may be accepted for the expected direction,
    // otherwise why not.
    static QString validate(const HarRecorder::BodyReference &reference, quint32 expected);
    // A later attempt (or the same one again) replaces the present reference.
    static void attach(std::optional<HarRecorder::BodyReference> &slot,
                       const HarRecorder::BodyReference &reference);
};
