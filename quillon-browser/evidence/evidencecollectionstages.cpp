#include "evidencecollectionstages.h"
