#include "database/tablerequestresponse.h"
