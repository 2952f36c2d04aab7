#include "finalpackagestage.h"
