#pragma once

#include <QtCore/qglobal.h>

#if defined(VEVOVOVIRLIB_LIBRARY)
#define VEVOVOVIRLIB_EXPORT Q_DECL_EXPORT
#else
#define VEVOVOVIRLIB_EXPORT Q_DECL_IMPORT
#endif
