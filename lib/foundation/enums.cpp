/*
 * Constructs the holder of the shared enumerations without a parent.
 */
#include "enums.h"

Enums::Enums() : QObject(nullptr) {}
