#include "videoresults/ytdlpoutput.h"
