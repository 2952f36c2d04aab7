#include "evidencetimestampservices.h"
