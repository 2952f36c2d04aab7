#pragma once

#include <QString>

// What a refused screen start-up tells the investigator, as the controller
// reports it and the screen form shows it.
namespace ScreenStartMessages {

inline const QString Unavailable =
    QStringLiteral("The selected window is unavailable. Select another application.");
inline const QString NotRecorded =
    QStringLiteral("The selected application or screen could not be "
                   "recorded. Try again or select another source.");

} // namespace ScreenStartMessages
