#include "archivestages.h"
