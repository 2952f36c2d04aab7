#include "capturesession.h"
