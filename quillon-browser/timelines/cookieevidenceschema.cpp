#include "timelines/cookieevidencewriter.h"
