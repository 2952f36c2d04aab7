#include "database/capturedtraffic/responsescript.h"
