/*
 * Turns fidelity marks into readable texts and keeps lists of marks free of repeats. The number of
 * a mark is its index in the text table, so the enum and the table must keep the same order.
 */
#include "enginefidelity.h"

#include <array>

namespace {

// The size has to grow with the enum: too many texts do not compile, while too few leave null
// entries at the end. Adjacent literals without a comma join into one entry, as the wrapped ones
// here do on purpose of length.
const std::array<const char *, 23> fidelityTexts = {
    "request header order rebuilt: the engine reports request headers unordered",
    "raw headers unavailable: the engine reported parsed headers only",
    "served from the memory cache: no network exchange",
    "CORS preflight made by the engine",
    "response produced by a service worker",
    "body decoded: the engine removed the Content-Encoding",
    "redirect response body not available from the engine",
    "upload body not available from the engine (blob, file or oversized data)",
    "body larger than the capture limit: not captured",
    "body not available from the engine",
    "no matching request interceptor call",
    "request interceptor call matched among several candidates by time",
    "raw response header block rebuilt from parsed headers",
    "cookie change cause inferred",
    "cookie change cause unknown",
    "cookie creation and access times unavailable",
    "second certificate chain unavailable",
    "page scripts see the profile user agent, not the per-host agent",
    "cookie metadata from the engine's cookie store and DevTools only, not the engine's "
    "complete record",
    "cookie source type inferred from a matching Set-Cookie line",
    "cookie name, value or path passed through UTF-8 text: other bytes are not kept",
    "cookie expiry to the millisecond, not the engine's microsecond",
    "request not announced by the engine: recorded from its response held at the response "
    "stage (no timings; its time is when the response was held)",
};

} // namespace

QString engineFidelityText(EngineFidelity mark)
{
    // The unsigned cast turns a negative number into a huge one, so a single comparison catches
    // both -1 and 23.
    const auto index = static_cast<std::size_t>(mark);
    if (index >= fidelityTexts.size())
        return QStringLiteral("unknown");
    return QString::fromLatin1(fidelityTexts[index]);
}

QStringList engineFidelityTexts(const EngineFidelityMarks &marks)
{
    QStringList texts;
    texts.reserve(marks.size());
    for (const EngineFidelity mark : marks)
        texts.append(engineFidelityText(mark));
    return texts;
}

// Marks stay in the order they were first added; the linear search suits lists bounded by the
// number of distinct marks.
void addEngineFidelity(EngineFidelityMarks &marks, EngineFidelity mark)
{
    if (!marks.contains(mark))
        marks.append(mark);
}
