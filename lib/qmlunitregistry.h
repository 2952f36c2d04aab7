#pragma once

#include "norvalib_global.h"

#include <QtQml/qqmlprivate.h>

class QUrl;

// The compiled units of the library's QML documents and scripts, by resource
// path, offered to the QML engine as a unit-cache hook so that it runs their
// compiled code instead of compiling the sources in the resources.
namespace QmlUnitRegistry {

// Registers the hook once per process; later calls, from any thread, do nothing.
void ensureRegistered();

// The hook: the unit of a "qrc" URL whose decoded, cleaned path (with a leading
// "/") is in the registry, else null. Exported for the tests to reach the
// engine's hook list with.
NORVALIB_EXPORT const QQmlPrivate::CachedQmlUnit *lookup(const QUrl &url);

} // namespace QmlUnitRegistry
