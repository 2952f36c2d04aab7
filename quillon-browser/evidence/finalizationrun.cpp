#include "finalizationrun.h"
