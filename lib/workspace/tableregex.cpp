#include "workspace/tableregex.h"
