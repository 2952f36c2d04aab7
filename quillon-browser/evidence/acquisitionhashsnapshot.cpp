#include "acquisitionhashsnapshot.h"
