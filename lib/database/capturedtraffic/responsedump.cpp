#include "database/capturedtraffic/responsedump.h"
