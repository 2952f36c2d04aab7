#include "finalizationpipeline.h"
