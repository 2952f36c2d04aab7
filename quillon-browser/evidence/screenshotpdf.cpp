#include "screenshotpdf.h"
