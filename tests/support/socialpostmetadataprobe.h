#pragma once

#include "socialmetadata/socialpostmetadata.h"

// Opens SocialPostMetadata's internal operations to the tests. A friend of the
// class; never instantiated. One block per subject, in the header's order.
struct SocialPostMetadataProbe : SocialPostMetadata
{
    // document, catalogue and typed values
    using SocialPostMetadata::addFieldCandidate;
    using SocialPostMetadata::addUrlCandidate;
    using SocialPostMetadata::appendDiagnostic;
    using SocialPostMetadata::catalogueKind;
    using SocialPostMetadata::catalogueNames;
    using SocialPostMetadata::countJsonNodes;
    using SocialPostMetadata::emptyDocument;
    using SocialPostMetadata::isDocumentField;
    using SocialPostMetadata::isFormatAdmitted;
    using SocialPostMetadata::isMediaField;
    using SocialPostMetadata::isProfileField;
    using SocialPostMetadata::jsonNestingWithin;
    using SocialPostMetadata::normalizeIsoUtc;
    using SocialPostMetadata::resolveField;
    using SocialPostMetadata::scalarText;
    using SocialPostMetadata::typedCandidate;

    // URL classification
    using SocialPostMetadata::isDigits;
    using SocialPostMetadata::isPositiveDecimal;
    using SocialPostMetadata::isSafeToken;
    using SocialPostMetadata::isValidUsername;
    using SocialPostMetadata::normalizeUrl;
    using SocialPostMetadata::platformForHost;
    using SocialPostMetadata::sameTarget;

    // rules document, parser and validation
    using SocialPostMetadata::isValidFieldDefinition;
    using SocialPostMetadata::isValidRulePath;

    // snapshot intake
    using SocialPostMetadata::Segment;
    using SocialPostMetadata::SegmentList;
    using SocialPostMetadata::acceptSegment;
    using SocialPostMetadata::checkSnapshot;
    using SocialPostMetadata::intakeScripts;
    using SocialPostMetadata::safeRelativeName;
    using SocialPostMetadata::splitScriptSegments;

    // extraction state, field and collection extraction, adapter scan
    using SocialPostMetadata::ExtractionState;
    using SocialPostMetadata::PathValue;
    using SocialPostMetadata::PathValueList;
    using SocialPostMetadata::expandPath;
    using SocialPostMetadata::guardHolds;
    using SocialPostMetadata::identityHolds;
    using SocialPostMetadata::pageProvenance;
    using SocialPostMetadata::valueAtPath;
    // field and collection extraction, adapter scan
    using SocialPostMetadata::evaluateCollections;
    using SocialPostMetadata::evaluateFieldRules;
    using SocialPostMetadata::profileDetailsOwnedBy;
    using SocialPostMetadata::profileUserMatchesTarget;
    using SocialPostMetadata::scanAdapters;

    // extraction engine
};
