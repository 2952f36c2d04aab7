#include "timestampstage.h"
