#include "controllersnapshot.h"
