#pragma once

#include <QtCore/qglobal.h>

#if defined(NORVALIB_LIBRARY)
#define NORVALIB_EXPORT Q_DECL_EXPORT
#else
#define NORVALIB_EXPORT Q_DECL_IMPORT
#endif
