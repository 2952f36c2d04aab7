#include "finalizationtimingrecords.h"
