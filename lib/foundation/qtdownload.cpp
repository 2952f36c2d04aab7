#include "foundation/qtdownload.h"
