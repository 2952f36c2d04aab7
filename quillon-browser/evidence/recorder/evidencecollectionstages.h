#pragma once

class FinalizationRun;

// The collection stages: for a web acquisition the page MHTML, image
// resources, videos, WHOIS, robots.txt, sitemap and the A4 page-shot PDFs;
// for every kind the social post metadata. False when they stopped the
// finalisation; true also when the run ended early for the right-side repeat
// (endedForRepeat), which leaves the rest to the right view's finalisation.
bool runEvidenceCollectionStages(FinalizationRun &run, bool *endedForRepeat);
