#include "foundation/pageshotsplitter.h"
