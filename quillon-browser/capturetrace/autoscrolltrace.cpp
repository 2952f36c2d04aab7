#include "capturetrace/autoscrolltrace.h"
