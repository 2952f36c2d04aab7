#include "acquisitionevidence.h"
