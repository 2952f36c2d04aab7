#pragma once

#include "capture/social/socialmetadatarules.h"
#include "socialmetadatapackage/socialmetadatapackage.h"

// The social-metadata rule package of this browser run: the preferred valid
// package of the cache and seed folders, or status "rules_unavailable" when
// neither holds one. Logs the choice or the reason; call once per run.
SocialMetadataRules loadSocialMetadataRules(const SocialMetadataPackage::Locations &locations);
