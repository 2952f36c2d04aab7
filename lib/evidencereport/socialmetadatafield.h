#pragma once

// One row of a social-metadata field table: key, report label and kind
// (0 identity, 1 UTC time, 2 free text, 3 identifier, 4 number, 5 flag).
struct SocialMetadataField
{
    const char *key;
    const char *label;
    int kind;
};
