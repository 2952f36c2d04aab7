#include "foundation/location.h"
