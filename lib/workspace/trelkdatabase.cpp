#include "workspace/trelkdatabase.h"
