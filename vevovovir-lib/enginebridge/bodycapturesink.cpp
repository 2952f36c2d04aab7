/*
 * Gives the sink interface its destructor out of line, in the library.
 */
#include "bodycapturesink.h"

BodyCaptureSink::~BodyCaptureSink() = default;
