#include "foundation/logging/loggersio.h"
