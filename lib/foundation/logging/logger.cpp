#include "foundation/logging/logger.h"
