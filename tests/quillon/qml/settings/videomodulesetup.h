#pragma once

#include <QString>

// The video downloader module as an installation lays it for the case
// manager's updater: the older fixtures in the installation's "YT-DLP"
// folder, below the domain the start-up's domain data would set. Call
// between the harness's prepare() and start(). Failures stop the test.
void installOlderVideoModule();

// "yt-dlp <version> / Deno <version>" of the older or the newer fixtures.
QString videoModuleVersions(bool newer);

// The text the updater shows where the online services are off.
QString offlineModuleStatus();
