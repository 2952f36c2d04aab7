#include "session/acquisition.h"
