#include "requestresponsebodystore.h"
