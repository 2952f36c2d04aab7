<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de">
<context>
    <name>AcquisitionInformationPanel</name>
    <message>
        <source>Total disk usage</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Disk space left</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Acquisition Information</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Social info</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Refresh Acquisition Information</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Close Acquisition Information</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Evidences</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>ID</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>TYPE</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>SIZE</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Evidences in the current acquisition</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No evidence has been collected yet.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Tools</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>AcquisitionTimeline</name>
    <message>
        <source>Unknown UTC</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cookie</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>TLS certificate</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Evidence</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Video recording</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Event</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The artifact preview is unavailable.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The complete source record is unavailable.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The artifact preview provider is unavailable.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The artifact preview could not be loaded.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Complete timeline event details copied to clipboard.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 around event</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>first %1 of recording</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>last %1 of recording</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 · event %2 · clip %3–%4 · estimated UTC alignment</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>COPY ALL</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>VIDEO</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Complete selected timeline event details</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Selected evidence artifact preview</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>ARTIFACT PREVIEW</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Preview file: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Image preview of %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Video artifact preview of %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Plain text preview of %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>LOADING ARTIFACT PREVIEW</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>ARTIFACT INTEGRITY MISMATCH</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>ARTIFACT PREVIEW UNAVAILABLE</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The evidence image could not be decoded.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Close video context</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>TRUNCATED</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>HASH VERIFIED</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Hash-verified evidence image preview</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Evidence image preview; no verification hash was available</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Loading image preview…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Hash-verified evidence video playback</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Evidence video playback; no verification hash was available</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The displayed artifact text is truncated</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Complete artifact text</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>EMPTY TEXT ARTIFACT</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The selected text artifact is empty</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 events · %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>TYPE</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>EVENT</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>CONTEXT</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>OBSERVED UTC</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Events in timeline cluster</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 events
%2
Activate to show event table</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 events, %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Activate to show this event group as a table</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Activate to inspect complete event details</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>EVENT DETAILS</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Show video for %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Copy complete event details</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>SELECT AN EVENT ON THE TIMELINE</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Choose a cookie event, runtime TLS certificate observation, video recording boundary, or primary evidence artifact to inspect its complete source record. Visual proximity does not by itself establish causality.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No events available for this source</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Shown on timeline</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Hidden from timeline</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cookies</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>TLS certificates</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Video</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>wheel to zoom · drag to pan</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Zoom out</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Timeline zoom</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Higher values show a shorter time span</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Zoom in</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Fit the complete acquisition</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>ACQUISITION TIMELINE</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>ACQUISITION TIMELINE UNAVAILABLE</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The acquisition evidence database could not be read.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>VIDEO CONTEXT · %1</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>AppOptions</name>
    <message>
        <source>Show URL</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Show UAS</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Dual</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Show Cookies</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Show Certs</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>Browser</name>
    <message>
        <source>Unable to start acquisition</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>BrowserContextMenu</name>
    <message>
        <source>Copy</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Back</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Forward</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Reload</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Open Link in New Tab</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Copy Link URL</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Paste</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Copy Image</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Copy Image URL</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Scroll</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Scroll Element</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>CaptureOptions</name>
    <message>
        <source>Screenshot</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Manual Region</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Pageshot</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Autoscroll Page</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Autoscroll Element</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Web Crawler</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Check Video</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Video Checking...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No Video</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Download Video</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>User pressed download video</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>User pressed check video</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Checking whether the current page contains a downloadable video</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Download the video found on the current page</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No downloadable video was found on the current page</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Check whether the current page contains a downloadable video</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Take a picture of the current app window
Shortcut: Ctrl+Alt+S</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Select a custom area of the app window to capture
Shortcut: Ctrl+Alt+R</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Capture the page from the top to the current scroll position
Shortcut: Ctrl+Alt+P</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Automatically scroll and capture the full page until the end
Shortcut: Ctrl+Alt+A</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Automatically scroll and capture the full content of a scrollable element
Shortcut: Ctrl+Alt+E</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Capture pageshots of all links on the current page that belong to the same domain
Shortcut: Ctrl+Alt+W</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>CaptureOptionsMail</name>
    <message>
        <source>Screenshot</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Manual Region</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>CaptureOptionsMobile</name>
    <message>
        <source>Screenshot</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Manual Region</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>Comment</name>
    <message>
        <source>Evidence comment</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Enter a comment</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Enter - close dialog</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Do not ask again</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>OK</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>Container</name>
    <message>
        <source>Web Archive</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Acquisition Info</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>User opened Acquisition Information</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>User pressed Screenshot</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>User pressed Manual Screenshot</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Chain of Custody</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Video recorder failed to start, video will not be recorded.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>User pressed Go To URL</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>User pressed Change UA</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Change User Agent</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>type in Your User Agent</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Press OK to change User Agent, or press Cancel to return to the case overview.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>EVIDENCE ID:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>ACQ ID:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>IP:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>DURATION:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>TIME:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>User pressed Stop Acquisition</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Capture</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Options</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Stop Acquisition</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Notifications</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Welcome</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>User pressed Web Crawler</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>User pressed Frame Auto-scroll</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No Scrollable elements found on this page.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>You are accessing an unsupported version of Telegram Web for autoscroll.
Please change to A version of Telegram and proceed with the acquisition.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Taking
Full Pageshot</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>User pressed Page Auto-scroll</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Element not found under the mouse pointer</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Select point</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Provider</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Original URL</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Capture UTC</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Replay URL</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>User opened Web Archive</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>User compared the current page with an archived snapshot | %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>User opened an archived snapshot | %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>From UTC</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>To UTC</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>User searched %1 | %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Expand Web Archive</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>ContainerMail</name>
    <message>
        <source>Start Date:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>End Date:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>User pressed Search</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>User pressed</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Download</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>User pressed Stop Acquisition</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Capture</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Stop Acquisition</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Select All</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Set Start Date</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Set End Date</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Search</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>User pressed Screenshot</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>User pressed Manual Screenshot</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>ContainerMobile</name>
    <message>
        <source>User pressed Screenshot</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>User pressed Manual Screenshot</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>User pressed Stop Acquisition</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Capture</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Stop Acquisition</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>ContainerScreen</name>
    <message>
        <source>Starting recording</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Finishing acquisition</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Screenshot failed</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Screenshot</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Region screenshot</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Stop acquisition</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>CookieDetails</name>
    <message>
        <source>&lt;unavailable&gt;</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&lt;empty&gt;</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>EVENT IDENTITY</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Sequence</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Event type</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Profile</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Observed UTC</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Chromium change cause</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Metadata fidelity</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>COOKIE IDENTITY AND PAYLOAD</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Name (full)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Current value (full)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Previous value (full)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Domain</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Path</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Path bytes (Base64)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Equivalence key (Base64)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Strict unique key (Base64)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>COOKIE ATTRIBUTES</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Session cookie</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Persistent</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Secure attribute</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Effective secure</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Priority</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Domain cookie</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Host cookie</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>TIMESTAMPS</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Created UTC</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Created microseconds since Unix epoch</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Expires UTC</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Expires microseconds since Unix epoch</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Last access UTC</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Last access microseconds since Unix epoch</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Last update UTC</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Last update microseconds since Unix epoch</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>SOURCE</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Source scheme</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Source port</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Source type</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>PARTITION KEY</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Partitioned</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Derived partition key</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Top-level site</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Site debug string</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Site opaque</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Has cross-site ancestor</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Has nonce</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Nonce</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>From script</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Serializable</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Forbids unpartitioned access</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>RECORDER DETAILS</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Derivation</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Source signal layer</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Details</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>EVIDENCE RECORD JSON (FORMATTED)</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>CookieReview</name>
    <message>
        <source>Search event, profile, domain, cookie name or value</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Search cookie events</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Clear cookie search</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Domain</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Domain filter</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>All domains</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>All events</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Added</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Updated</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Removed</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Unchanged write</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Startup snapshot</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cookie events in chronological order</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cookie evidence unavailable</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>COOKIE EVIDENCE UNAVAILABLE</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>NO COOKIE EVENTS IN VIEW</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>NO COOKIE EVENTS</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cookie review model is not available.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Change or clear the active filters to see other events.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The database is valid but contains no semantic cookie events.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>NO DOMAIN</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Observed UTC</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Profile</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Change cause</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Path</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>FULL COOKIE EVENT DETAILS</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Copy all cookie event details</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Complete cookie evidence record copied to clipboard.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>SELECT A COOKIE EVENT</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Choose an event from the domain and time list to inspect its complete evidence record.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No domain</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>(unnamed cookie)</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>CookieTimeline</name>
    <message>
        <source>All domains</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>View cleared. The append-only evidence timeline was not deleted.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>EXISTING</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>SNAPSHOT</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Session</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Persistent</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Effective secure</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Priority</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Source</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Expires</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>All events</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Added</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Updated</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Removed</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Unchanged write</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Startup snapshot</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>COOKIE TIMELINE</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Close cookie timeline</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Search event, profile, domain, cookie name or value</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Search cookie events</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Clear cookie search</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Domain</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cookie domain filter</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>CLEAR VIEW</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Clears only GUI rows; recorded evidence remains intact.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>DOMAIN</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>COOKIE NAME</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>VALUE</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>NO COOKIE EVENTS IN VIEW</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>COOKIE RECORDER NOT CONNECTED</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Pass the cookieTimeline model when showing this panel.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Change or clear the active filters to see other events.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>New cookie changes will appear here while browsing.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>COOKIE EVENT DETAILS</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Close details</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Complete cookie details copied to clipboard.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>CrawlerOptions</name>
    <message>
        <source>Web Crawler</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Crawler</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>This mode loads and forensically acquires page shots for all pages linked from the current page.
The Crawler operates one level deep and only acquires pages within the same domain.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Multipage Sites Crawler</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>This mode is designed to acquire page shots from websites with multiple sequential pages (typically classified ads websites).
Once selected, the user must indicate which button the tool should press to navigate to the next page.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Multipage Products Sites Crawler</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>This mode is designed to acquire page shots from websites with multiple sequential pages (typically classified ads websites).
Once selected, the user must indicate which button the tool should press to navigate to the next page.
If the page contains further links (tipically products links) then the tool will collect all the links and after the collection of all the pages,
the tool will go and collect one by one every product page.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>OK</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>CANCEL</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>CrawlerProgress</name>
    <message>
        <source>Crawling...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Crawling </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>STOPPING...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>STOP</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Crawler interrupted by the user</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>CustomImage</name>
    <message>
        <source>Zoom In</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Zoom Out</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Fit to Screen</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Download</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>DetailsPopup</name>
    <message>
        <source>COPY ALL</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>DownloadsTab</name>
    <message>
        <source>Summary file not available</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Downloaded file not available</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>EmailsTab</name>
    <message>
        <source>This mail is not available</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>SOURCE</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>PREVIEW</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>HTML</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>EvidenceBrowserPanel</name>
    <message>
        <source>Comment:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>File is not available.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Sorted ascending</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Sorted descending</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Click to sort ascending</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>EVIDENCES</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>ID</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>TYPE</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Evidences</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Loading evidence...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No evidence in this acquisition.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>FILES</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>FILE</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>SIZE</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Evidence files</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Loading files...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Select evidence to see its files.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No files are available for this evidence.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>URL:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Save file</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Loading evidence files...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Preview is not available.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Select a file to preview.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>EvidenceFilePreview</name>
    <message>
        <source>This file is not available in the extracted acquisition.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Preview is not available for this file type. You can save the original file using the download button.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Select a file to preview</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The image could not be loaded.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The PDF preview could not be initialized.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The MHTML preview could not be initialized.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Preview limited to the first 1 MiB. The original file is unchanged.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>EvidenceMhtmlPreview</name>
    <message>
        <source>The MHTML file could not be loaded.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The MHTML archive is invalid and could not be displayed.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>EvidencePdfPreview</name>
    <message>
        <source>The PDF file could not be loaded.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>EvidenceReview</name>
    <message>
        <source>Open Support Ticket</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>SUMMARY</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>TIMELINE</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>EVIDENCES</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>VIDEO</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>SCREENSHOTS</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>REPORT</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>COC</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>DOWNLOADS</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>RESOURCES</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>CERTIFICATES</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>COOKIES</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>EMAILS</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Close review</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>ACQ ID:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>ACQ TIME STAMP:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>USER:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>SUPPORT</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>EXIT</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Video not found or recorded due an internal error.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The user disabled the video recording for this acquisition.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Network resource view (RR)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Network resource view (HAR)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Network resource view</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>RR</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>HAR</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Type in to search</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>FollowLiveButton</name>
    <message>
        <source>PAUSE AUTO-SCROLL</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>FOLLOW LIVE</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>Go</name>
    <message>
        <source>Press OK to open your Choise, or press Cancel to return to the acquisition.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Navigate to your desired webpage or special web application</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>type in your URL</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>OK</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>choose special web application</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>CANCEL</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>HarReview</name>
    <message>
        <source>Unknown</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Timestamp</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Status</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Method</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>URL</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Type</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Size</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Time</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Waterfall</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Some display fields were limited. Showing %1 of %2 requests.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Showing %1 of %2 requests.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Headers</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>REQUEST</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>RESPONSE</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>TIMINGS</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Loading HAR...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No matching requests</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>HAR is not available</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Loading raw response...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>[Response preview truncated]</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>ERR</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Raw Response</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Download raw response</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Select a request</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The selected HAR response body is not valid base64.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Could not write the complete response body: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>extra data after the root JSON value</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Invalid HAR JSON: incomplete document.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Invalid HAR JSON at byte %1: %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>HAR file path is empty or invalid.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>HAR file is not available or readable: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>HAR file is empty: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Could not open HAR file: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>HAR file changed while it was being read.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Could not read HAR file: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Could not compute the SHA-256 of the HAR file.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The HAR file changed after it was loaded.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The HAR file changed after its request list was loaded. Close and reopen the acquisition before viewing response data.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The HAR file changed after its request list was loaded. Close and reopen the acquisition before exporting response data.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The selected HAR response body is no longer available.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The selected HAR response uses unsupported content encoding: %1.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>[Response body is not available in this HAR entry.]</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The selected HAR response body is not valid UTF-8 text.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The selected HAR response uses an unsupported text charset: %1.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The selected HAR response body is not valid %1 text.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>[Binary response body (%1); no safe text preview is available.]</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The selected HAR request is no longer available.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The selected HAR request does not contain a response content object.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>[Response body is not available; capture state: %1.]</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The selected binary HAR response has no base64 encoding, so its original bytes cannot be reconstructed safely.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Could not finish saving the response body: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The selected HAR response body is not available.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Could not open the response download file: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>[Binary response body; base64 preview]
</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>[Binary response body (%1); base64 preview]
</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The selected HAR response body is not available for download.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Not enough memory to review the selected HAR response body.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>HAR response-body parsing failed unexpectedly.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>HAR response data is not available until the HAR file is loaded.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The response download path is empty or invalid.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The response body cannot replace its source HAR file.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The selected HAR response text is not valid UTF-8.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The selected HAR response contains text that cannot be represented as %1 bytes.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Invalid HAR: entry %1 is not an object.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Invalid HAR: the root value is not an object.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Invalid HAR: log object is missing.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Invalid HAR: log.entries array is missing.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>HAR contains more than 100,000 entries and cannot be reviewed safely.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Invalid HAR: log object is duplicated.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Invalid HAR object structure.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Invalid HAR: log.entries is duplicated.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Invalid HAR: response content.text is duplicated.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Could not process the selected HAR response body.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Could not finish processing the selected HAR response body.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Not enough memory to review this HAR file.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>HAR parsing failed unexpectedly.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Invalid HAR: entry %1 is missing a request or response object.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Invalid HAR: entry %1 has invalid required fields.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>MailProgress</name>
    <message>
        <source>CANCELING...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>STOPPING...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>CANCEL</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>STOP</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Mail loading canceled by the user</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Mail download interrupted by the user</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>Message</name>
    <message>
        <source>CANCEL</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>OK</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>PageShotOptions</name>
    <message>
        <source>Page Shot Options</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Page Shots</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Source Code</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Expand comment/replies</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Download documents</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Close Acquisition when done</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Scroll Direction</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Smart</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Up</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Down</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>CANCEL</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>OK</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>PageShotProgress</name>
    <message>
        <source>Content height:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>pixels</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Source Length:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Images Taken:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>(stopped)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Expanding comments</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Waiting for content to load:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>active spinners</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Capturing page evidence</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>STOPPING...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>STOP</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Autoscroll interrupted by the user</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>ProxyStartupWindow</name>
    <message>
        <source>Connecting via %1...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Retry</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>Quillon</name>
    <message>
        <source>Download unencrypted</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Password:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Recording Started</source>
        <translation>Aufnahme gestartet</translation>
    </message>
    <message>
        <source>Recording Ended</source>
        <translation>Aufnahme beendet</translation>
    </message>
    <message>
        <source>Recording Start failed</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>finalized output file is missing</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Closing Session</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Signal-Initiated Termination: The acquisition was ended by the %1 signal.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>User-Initiated Termination: The user manually ended the acquisition process.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Acquisition closed by user after a low disk space warning.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Auto-Close Post-Acquisition: The system automatically closed the session after completing the acquisition.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Browser cookie database finalized (SQLite)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Browser cookie %1 finalization failed: %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Browser TLS certificate database finalized (SQLite)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Browser TLS certificate %1 finalization failed: %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>database (SQLite)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Session Closed</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Application network acquisition finalized (HAR 1.2): %1 entries</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Application network acquisition (HAR) finalization failed: %1</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>RRRaw</name>
    <message>
        <source>[Response preview truncated]</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Headers</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>REQUEST</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>RESPONSE</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Raw Response</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>RectangleSelector</name>
    <message>
        <source>Delete</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Redefine Area</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Take Evidence</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>ReviewDetailsPane</name>
    <message>
        <source>COPY ALL</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>ReviewListPane</name>
    <message>
        <source>%1 of %2 matching records loaded</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 of %2 records loaded</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>ReviewPanel</name>
    <message>
        <source>Event</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Event filter</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Profile</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Profile filter</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>All profiles</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Main</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Split</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>ReviewVideoPlayer</name>
    <message>
        <source>The video file path is unavailable.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The selected event is outside the available video duration.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The requested video context interval is unavailable.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The video could not be played.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Play</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Pause</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Stop</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>VOL</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>ScrolledTreeView</name>
    <message>
        <source>Download</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>SocialInfoDialog</name>
    <message>
        <source>Social info</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Close</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Reading social information…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Field</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Value</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>SummaryPreviewPane</name>
    <message>
        <source>Preview is not available for this file. Use Download in the file&apos;s context menu to save it.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Preview limited to the first 1 MiB. The original file is unchanged.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>Support</name>
    <message>
        <source>CLOSE</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>TimelinePanel</name>
    <message>
        <source>Clear view is not available for this recorder model.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Unknown time</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>All profiles</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Main</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Split</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Event</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Event filter</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Profile</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Profile filter</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>OBSERVED (UTC)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>EVENT</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>PROFILE</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>TlsCertificateReview</name>
    <message>
        <source>CERTIFICATE REVIEW MODEL UNAVAILABLE</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The TLS certificate review model is not connected.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>CERTIFICATE EVIDENCE NOT COLLECTED</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>This acquisition does not contain a TLS certificate evidence database.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>CERTIFICATE EVIDENCE COULD NOT BE READ</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The certificate evidence database is missing data or is corrupt.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>NO TLS CERTIFICATE OBSERVATIONS</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The evidence database is valid but contains no TLS certificate observations.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>NO TLS CERTIFICATES IN VIEW</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Change or clear the active filters to see other observations.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>NO TLS CERTIFICATES LOADED</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No certificate records are available on the current page.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Search host, URL, certificate or fingerprint</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Search TLS certificate observations</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Clear certificate search</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Host</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Host filter</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>All hosts</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>All events</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>First observed</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Reobserved</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Changed</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>TLS certificate observations in chronological order</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Certificate evidence unavailable</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>HOST UNAVAILABLE</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Observed UTC</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Profile</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Status</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Validity</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>FULL TLS CERTIFICATE EVIDENCE</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Copy all TLS certificate evidence</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Complete TLS certificate evidence copied to clipboard.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Complete TLS certificate evidence</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>SELECT A TLS CERTIFICATE OBSERVATION</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Choose an observation from the chronological list to inspect the connection, both certificate chains and complete evidence JSON.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>(subject unavailable)</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>TlsCertificateReviewModel</name>
    <message>
        <source>Cannot enable query-only mode for TLS certificate database &apos;%1&apos;: %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>TLS certificate database &apos;%1&apos; did not enter query-only mode</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>unknown SQLite error</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>TLS certificate database &apos;%1&apos; failed quick_check: %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cannot read TLS certificate schema version from &apos;%1&apos;: %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>TLS certificate database &apos;%1&apos; has %2 schema version %3; supported version is %4</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>unsupported</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>unsupported future</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cannot read TLS certificate metadata from &apos;%1&apos;: %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>TLS certificate database &apos;%1&apos; has invalid artifact metadata</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cannot inspect TLS certificate schema in &apos;%1&apos;: %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>TLS certificate database &apos;%1&apos; lacks required timeline columns</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cannot inspect TLS certificate child schema in &apos;%1&apos;: %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>TLS certificate database &apos;%1&apos; lacks required certificate columns</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>TLS certificate observation count in &apos;%1&apos; is outside the supported range</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cannot count TLS certificate observations in &apos;%1&apos;: %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cannot read TLS certificate hosts from &apos;%1&apos;: %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cannot finish reading TLS certificate hosts from &apos;%1&apos;: %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cannot prepare filtered TLS certificate count for &apos;%1&apos;: %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cannot count filtered TLS certificate observations in &apos;%1&apos;: %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Filtered TLS certificate count in &apos;%1&apos; is outside the supported range</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cannot prepare TLS certificate summaries for &apos;%1&apos;: %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cannot read TLS certificate summaries from &apos;%1&apos;: %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>TLS certificate summary count changed while reading &apos;%1&apos;</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>TLS certificate evidence database is unavailable</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cannot read TLS certificate record run &apos;%1&apos; sequence %2 from &apos;%3&apos;: %4</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>TLS certificate record identity is not unique in &apos;%1&apos;</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>TLS certificate record contains invalid JSON in &apos;%1&apos;: %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>TLS certificate evidence database &apos;%1&apos; does not exist</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cannot open TLS certificate evidence database &apos;%1&apos; read-only: %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>TLS certificate review row %1 is outside the loaded range</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>TlsCertificateTimeline</name>
    <message>
        <source>All hosts</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>View cleared. The certificate evidence was not deleted.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 captured · %2 first observed · %3 reobserved · %4 changed</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>All events</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>First observed</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Reobserved</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Changed</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>TLS CERTIFICATES</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Close TLS certificates</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Search host, URL, certificate or fingerprint</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Search TLS certificate observations</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Clear certificate search</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Host</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Host filter</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>PAUSE AUTO-SCROLL</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>FOLLOW LIVE</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Pause automatic scrolling</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Follow live certificate observations</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>CLEAR VIEW</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Clear certificate view</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Clears only GUI rows; recorded evidence remains intact.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>HOST</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>LEAF SUBJECT</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>STATUS</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>TLS certificate observations</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>NO TLS CERTIFICATES IN VIEW</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>CERTIFICATE RECORDER NOT CONNECTED</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Pass the TLS certificate timeline model when showing this panel.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Change or clear the active filters to see other observations.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>TLS certificate observations will appear here while browsing.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>TLS CERTIFICATE DETAILS</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Close certificate details</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Complete TLS certificate evidence copied to clipboard.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>TLS certificate observation details</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Complete TLS certificate evidence</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Copy all TLS certificate details</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>TlsCertificateTimelineRow</name>
    <message>
        <source>Issuer</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>UA</name>
    <message>
        <source>type in Your User Agent</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Press OK to change User Agent, or press Cancel to return to the case overview.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Change User Agent</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>CANCEL</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>OK</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>VideoProgress</name>
    <message>
        <source>Preparing video recorder</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Waiting for video recorder to initialize...</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>WebArchiveModel</name>
    <message>
        <source>The Wayback Machine returned invalid JSON: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The Wayback Machine response has no CDX header.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The Wayback Machine response is missing required CDX fields.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 must use YYYY-MM-DD.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Enter a complete HTTP or HTTPS URL.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 returned invalid JSON: %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The %1 response has no response_items array.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>WebArchivePanel</name>
    <message>
        <source>%1 search service is unavailable.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Enter a valid HTTP or HTTPS page URL.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Enter both dates in YYYY-MM-DD format.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The From date cannot be later than the To date.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The current page cannot be searched with %1.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The date selector could not be opened.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Wayback Machine</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>WEB ARCHIVE</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Find and open an earlier version of the current page</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Close Web Archive</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Provider</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>PAGE URL</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>https://www.example.org/page</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Page URL to search</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>USE CURRENT PAGE</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Use current page URL</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>FROM (UTC)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>First capture date, inclusive, UTC</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Set Start Date</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>TO (UTC)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Last capture date, inclusive, UTC</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Set End Date</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The range is inclusive. The default covers the last three months.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>CANCEL SEARCH</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>SEARCH SNAPSHOTS</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cancel %1 search</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Search %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>1 snapshot</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 snapshots</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Oldest first</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>More available</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Snapshots from %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No snapshots were found in this date range.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Enter a page URL to search %1.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>LOAD MORE</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Load more %1 snapshots</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>WebArchiveSnapshotRow</name>
    <message>
        <source>Snapshot from %1 captured at %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Archived page</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>OPEN</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Open archived snapshot</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>COMPARE</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Compare archived snapshot with current page</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>WebBrowser</name>
    <message>
        <source>New tab</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>WebTab</name>
    <message>
        <source>Goto URL</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Change user agent</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>New tab</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Telegram K is not supported by this version of Sablonet, please use Telegram A</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Close</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>WebTabBar</name>
    <message>
        <source>Back</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Forward</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Stop</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Reload</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Goto URL</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Scroll tabs left</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Scroll tabs right</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>WindowControls</name>
    <message>
        <source>Close window</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Minimize window</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Restore window</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Maximize window</source>
        <translation type="unfinished"></translation>
    </message>
</context>
</TS>
