#include "foundation/keepassentry.h"
