#pragma once

#include "vevovovirlib_global.h"

// The metadata of one social-media post or profile, read from the data the page
// itself loaded, under a versioned and validated rule set. Static members only:
// no state, safe on any thread, several extractions at once. Never throws: every
// refusal or limit becomes data with a diagnostic code.
class VEVOVOVIRLIB_EXPORT SocialPostMetadata
{
public:
    // --- document, catalogue and typed values ---

    // --- URL classification ---

    // --- rules document, parser and validation ---

    // --- snapshot intake ---

    // --- extraction state, field and collection extraction, adapter scan ---

    // --- extraction engine ---

private:
    // --- document, catalogue and typed values (private) ---

    // --- URL classification (private) ---

    // --- rules document, parser and validation (private) ---

    // --- snapshot intake (private) ---

    // --- extraction state, field and collection extraction, adapter scan (private) ---

    // --- extraction engine (private) ---
};
