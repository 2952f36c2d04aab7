<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="fr">
<context>
    <name>Acquisition</name>
    <message>
        <source>Mobile Acquisition</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Mail Acquisition</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Web Acquisition</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Full Screen Acquisition</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Region Screen Acquisition</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>App Window Acquisition</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Screen Acquisition</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The acquisition was archived with packaging warnings. See %1 inside the ZIP for affected files, reasons and previous attempts. Original source files were retained for recovery.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>AcquisitionDatabase</name>
    <message>
        <source>Corrupted</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>AcquisitionReportEvidenceList</name>
    <message>
        <source>LIST OF EVIDENCE PART OF THIS ACQUISITION SESSION:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>N.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Evidence Type</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Evidence Package Filename</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Integrity Hash (SHA2_256)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No evidence was collected during this acquisition.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Device ID:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Evidence package not found</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Unavailable</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Title:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>URL:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>UA:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Title Left:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>URL Left:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>UA Left:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Title Right:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>URL Right:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>UA Right:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Comment:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Evidence preview is unavailable.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Download File Name</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Video file name:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Downloaded file name:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Video title:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Video URL:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Video file hash (SHA2_256):</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Downloaded file hash (SHA2_256):</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Video file information is unavailable.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Evidence %1 (continued)</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>AcquisitionReportPass</name>
    <message>
        <source>Acquisition Report</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>PARENTS DETAILS</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Parent Case ID:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>ACQUISITION SUMMARY</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Acquisition ID:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Acquisition Name:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Acquisition Type:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Acquisition Comment:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Email server:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Mailbox Account:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Creation Time (selected time zone):</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Creation Time (UTC):</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Closure Time (selected time zone):</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Closure Time (UTC):</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Duration:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Operator Name:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Sablonet Version:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>ACQUISITION PACKAGE DETAILS &amp; HASH VALUES</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Available acquisition data has been included in an archive (.zip file), saved and hashed with the following specifications</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Filename:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>File Size (Bytes):</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Creation Date (selected time zone):</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Creation Date UTC:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>MD5_128 Hash:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>SHA2_256 Hash:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>SHA3_256 Hash:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Enabled</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Disabled</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>ACQUISITION OPTIONS</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Accept all</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Reject all</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Secure With Fallback</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Secure Only</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>System</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>(requested; not applied)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Video Recording:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Save each Evidence Report Online:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Realtime Evidence Timestamp:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>RFC 3161 Time-stamp Authority:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>System Network Traffic Dump (PCAP):</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Application Network Traffic Dump (HAR):</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Chromium Network Audit (NetLog):</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Automatic Tests:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Fetch WHOIS Data:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Save System Info</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Save Certificates</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Advanced Resources Collection</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Advanced Cookies Collection</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Secure download:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Automatic Cookie Consent:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Content Language</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Default</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>User Agent:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>TOR:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>DNS Over HTTPS:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>PAGES VISITED</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>IMAGES NOT SHOWN IN THE PAGE SHOTS:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The page shots of these pages do not show these images of the page: they were still not loaded when their part of the page was taken.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>ACQUISITION NETWORK ENVIRONMENT:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Public IP:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Exit Country:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Proxy IP Used:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>PCAP Filename</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>PCAP File Size</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>PCAP SHA2_256 Hash:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>TShark Version:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>TShark SHA2_256 Hash:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>In order to be able to decrypt in the future the SSL traffic contained inside the PCAP, the below SSL keys have been saved from the web browser profile.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>SSL/TLS Keys File:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>SSL/TLS Folder:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>SSL/TLS SHA2_256 Hash:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Network traffic for this acquisition is was disabled</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The network traffic of this acquisition was not recorded: the capture program wrote no PCAP data. Reason: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>not known</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The network traffic of the entire acquisition session has been saved and the resulting Network PCAP File was saved with the following specifications</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Application network HAR acquisition was disabled</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Application network HAR acquisition was enabled, but the artifact was not created or could not be read</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Available HTTP(S) traffic observed by the Sablonet browser was saved in HTTP Archive (HAR) format with the following specifications. This is a best-effort application-level artifact, not a packet capture</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>HAR Filename:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>HAR File Size (Bytes):</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>HAR SHA2_256 Hash:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Captured Request and Response Bodies:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Chromium NetLog capture was disabled</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Chromium NetLog was enabled, but the artifact was not created or could not be read</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>NetLog Filename:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>NetLog File Size (Bytes):</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>NetLog SHA2_256 Hash:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Capture Mode:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The browser terminated abnormally; NetLog may be incomplete</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>ACQUISITION SESSION VIDEO RECORDING:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The entire acquisition session has been video recorded. The resulting Video File was saved with the following specifications</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Video for this acquisition is was disabled</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Folder:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Video Logs:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>MAILS NOT DOWNLOADED:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Not known: the chain of custody of the mail download was not read</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>None: every mail marked for download was downloaded</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>These marked mails were not downloaded, each with the reason recorded in the chain of custody:</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>BrowserProcess</name>
    <message>
        <source>Unable to start the server: %1.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>Case</name>
    <message>
        <source>&lt;&lt;Unknown&gt;&gt;</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Open</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>CheckedSaveFile</name>
    <message>
        <source>Could not write %1</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>FTIEntry</name>
    <message>
        <source>HTML</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Text</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>RegexHTML</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>RegexText</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Script</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Meta</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Unknown</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>FileSystem</name>
    <message>
        <source>Select File</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>FolderWriteCheck</name>
    <message>
        <source>The folder %1 cannot be written: %2. Please check the folder, or choose another data folder in the settings.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>Hit</name>
    <message>
        <source>HTML</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Text</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>RegexHTML</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>RegexText</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Script</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Meta</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>LocalEvidenceReport</name>
    <message>
        <source>PARENTS DETAILS</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Parent Case ID</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Parent Acquisition ID</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Evidence ID</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Evidence Owner</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Investigator Name</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Timestamp (UTC)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Timestamp
(display time zone)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Display Time Zone</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Sablonet Version</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Quillon Version</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Type</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Description</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Note</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>EVIDENCE SUMMARY</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Device ID</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>URL</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source> Left Browser</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source> Right Browser</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Comment</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>EVIDENCE DETAILS</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>EVIDENCE PREVIEW</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>File Name</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>SHA2_256 Hash</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Video Title</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Video URL</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>ASSOCIATED DOWNLOADS</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Original File Name</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Secure Archive Name</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>SECURED FILE DOWNLOAD INFORMATION</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>FILE DOWNLOAD INFORMATION</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Original Video URL</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Video File Name</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>SHA-256</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>VIDEO DETAILS</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>File Size (Bytes)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Creation Date (UTC)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Creation Date
(display time zone)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>MD5_128 Hash</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>SHA3_256 Hash</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>EVIDENCE PACKAGE DETAILS &amp; HASH VALUES</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The entire evidence content has been included into an archive (.zip file), saved and hashed as below:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>SOCIAL PROFILE METADATA</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>SOCIAL POST METADATA</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source> - LEFT BROWSER</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source> - RIGHT BROWSER</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Title</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>User Agent</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>NorvaSecurityActionFeedback</name>
    <message>
        <source>Copied</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Done</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The Security action failed.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Security action failed</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>OK</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>NorvaSecurityContextMenuItem</name>
    <message>
        <source>Selected text exceeds the configured size limit.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Security</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Unable to transform the selected text.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Unable to decode or encode the selected text.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Unable to calculate the selected hash.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Unable to convert the selected time.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The Security action did not return a result.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Unable to copy the result to the clipboard.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Clipboard access is disabled by policy.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Advanced...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No text selected - %1 disabled</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Some actions are disabled by the selected-text size limit</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Clipboard &amp; Text</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Copy Defanged</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Copy Refanged</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Copy Normalized</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Copy Without Spaces</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Decode / Encode</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Decode Base64</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Encode Base64</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>URL Decode</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>URL Encode</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Decode Hex</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Encode Hex</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Convert Time</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Unrecognized date/time format</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Unix Seconds -&gt; Local Time</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Unix Seconds -&gt; UTC</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Unix Milliseconds -&gt; Local Time</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Unix Milliseconds -&gt; UTC</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Date/Time -&gt; Unix Seconds</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Date/Time -&gt; Unix Milliseconds</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Convert to UTC</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Convert to Local Time</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Copy Current Time</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Local Date/Time</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Local Date/Time with Milliseconds</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>UTC Date/Time</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>UTC Date/Time with Milliseconds</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>ISO 8601 UTC</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>ISO 8601 Local</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Unix Seconds</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Unix Milliseconds</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Hash</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Copy MD5</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Copy SHA-1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Copy SHA-256</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Copy SHA-512</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Investigate</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Search VirusTotal</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Search AbuseIPDB</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Search URLScan</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Open in Browserling</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Search GreyNoise</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Search Shodan</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Search AlienVault OTX</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Search Hybrid Analysis</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Search Google</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>DNS Lookup</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Reverse DNS</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Analyze</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Extract Indicators</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Identify Text Type</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Decode JWT</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Open in CyberChef</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>NorvaSecurityInvestigationDialog</name>
    <message>
        <source>Search VirusTotal</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>VirusTotal</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Search AbuseIPDB</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>AbuseIPDB</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Search URLScan</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>URLScan</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Open in Browserling</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Browserling</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Search GreyNoise</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>GreyNoise</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Search Shodan</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Shodan</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Search AlienVault OTX</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>AlienVault OTX</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Search Hybrid Analysis</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Hybrid Analysis</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Search Google</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Google</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>DNS Lookup</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Reverse DNS</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Opening sends this URL to Browserling, whose remote browser may request the target.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Opening sends this value to %1.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Opening sends this value to the selected provider.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Enter text to investigate.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Input cannot be empty.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Unable to prepare this investigation.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Enter a valid value for this investigation.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>DNS queries send this value to the configured resolver.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>DNS lookup in progress...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Unable to start DNS lookup.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No DNS records found.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>DNS lookup failed.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>DNS lookup completed. Queries are sent to the configured resolver.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>DNS lookup failed. You can correct the input and run it again.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>DNS lookup timed out.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>DNS lookup timed out. You can run it again.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Investigate Advanced</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Selected text</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Investigation</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Preview / Result</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>CANCEL</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>RUN</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>OPEN</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>NorvaSecurityTextContextMenu</name>
    <message>
        <source>Copy</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Paste</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>NorvaSecurityTransformDialog</name>
    <message>
        <source>Selected text</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Input text</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Copy Advanced</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Copy Defanged</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Copy Refanged</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Copy Normalized</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Copy Without Spaces</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Time Advanced</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Unix Seconds → Local Time</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Unix Seconds → UTC</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Unix Milliseconds → Local Time</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Unix Milliseconds → UTC</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Date/Time → Unix Seconds</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Date/Time → Unix Milliseconds</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Convert to UTC</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Convert to Local Time</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Decode / Encode Advanced</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Decode Base64</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Encode Base64</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>URL Decode</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>URL Encode</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Decode Hex</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Encode Hex</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Hash Advanced</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Copy MD5</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Copy SHA-1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Copy SHA-256</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Copy SHA-512</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Analyze Advanced</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Extract Indicators</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Identify Text Type</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Decode JWT</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Current Time Advanced</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Local Date/Time</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Local Date/Time with Milliseconds</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>UTC Date/Time</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>UTC Date/Time with Milliseconds</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>ISO 8601 UTC</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>ISO 8601 Local</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Unix Seconds</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Unix Milliseconds</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Unrecognized date/time format</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Interpreted as %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Detected %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Format %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Locale %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Time zone %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Clipboard access is disabled; CSV export remains available.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Clipboard access is disabled by policy.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Unable to copy the result to the clipboard.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The Security action failed.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No indicators are available to copy.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No indicators are available to export.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Unable to export the CSV file.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Export Indicators CSV</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>CSV files (*.csv)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>All files (*)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Date order</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Auto</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>DD/MM</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>MM/DD</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Transformation</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Result</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>COPY ALL</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>COPY DEFANGED</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>EXPORT CSV...</source>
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
    <name>Proxy</name>
    <message>
        <source>Not connected</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>ACQUIRING...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Not reachable</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Unknown</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>QObject</name>
    <message>
        <source>regex is invalid: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>regex patterns that match an empty string are not supported</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>mode must be a string</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>mode must be exact or regex</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>pattern must be a string</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>pattern must not be empty</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>replacement must be a string</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>case_sensitive must be a boolean</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>RRLive</name>
    <message>
        <source>request/response</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>blocked</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>rule</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>NOTIFICATION</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>You have new alerts!</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>Report</name>
    <message>
        <source>Page %1 of %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Evidence number:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Evidence type:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Evidence package filename:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Evidence package hash (SHA2_256):</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Acquisition Report</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>RuleManagerBackend</name>
    <message>
        <source>Rule %1 RedirectToUrl action requires an absolute target URL</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Rule %1 TakeScreenshot action has unsupported format %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Rule %1 Log action has unsupported level %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Rule %1 Alert action has unsupported severity %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Rule %1 CreateEvent action requires a name</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Rule %1 CreateEvent action has unsupported severity %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Rule %1 %2 action is invalid: %3</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Rule %1 has invalid action %2 for scope %3 at position %4</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Rule %1 action %2 does not support cooldown_seconds</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Rule %1 action %2 cooldown_seconds must be a non-negative integer</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Rule %1 action %2 is not valid for all condition properties</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Rule %1 cooldown_seconds must be a non-negative integer</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Rule %1 conditions must be an object</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Rule %1 has empty id</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Duplicate rule id: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Rule %1 has invalid scope: %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Rule %1 has invalid direction %2 for scope %3</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Rule %1 has no actions</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>XAPT Rule Manager - %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>File does not exist yet. Empty rules file is ready.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Could not open %1: %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Invalid rules JSON: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Invalid rules JSON: root property &apos;rules&apos; must be an array</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Unsupported rules format version</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Loaded %1 rules</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Could not create folder %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Could not write %1: %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Could not write all data to %1: %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Could not replace %1 safely: %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Saved %1 rules to %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Rules file is valid</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>New rule</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>RuleManagerView</name>
    <message>
        <source>Save rules file</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Save As</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Undo</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Redo</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cut</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Copy</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Paste</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Delete</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Select All</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Describe the rule you want to create. I will prepare a validated draft for you to review.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Rule Assistant unavailable</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Conditions JSON Logic</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Mapping JSON</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Event JSON</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Transform JSON</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Rule id is required</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Direction %1 is not valid for scope %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Rule added</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 copy</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Rule</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Rule duplicated</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>selected rule</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Rule removed</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Choose a rules file first</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Empty rules file</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Could not save rules</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Fix the current rule before adding the generated draft.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Change scope</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Changing scope will remove all existing conditions for this rule.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Scope changed and conditions cleared</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Scope change cancelled</source>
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
    <message>
        <source>Confirm removal</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Are you sure you want to remove the rule &apos;%1&apos;?</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Are you sure you want to remove the %1 action?</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Removal cancelled</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Remove</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Save failed</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Rules files (*.json)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>All files (*)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Load rules file</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Create rules file</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Save rules file as</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Minimize window</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Close Rule Manager</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Rule Assistant</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>New rules file</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Rules</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>rule</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Add</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Duplicate</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Rules file</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Validate</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>ID</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Name</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Enabled</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Priority</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Scope</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Direction</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Domain</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>URL</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Conditions</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Advanced conditions</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No conditions</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>comma-separated values</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>regex pattern</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>number</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>value</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>no value</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No conditions: this rule matches every event in the selected scope, domain, and URL.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Actions</source>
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
        <source>Action Properties</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No action selected</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No options for this action</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Folder</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Refresh</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Close Rule Assistant</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Valid rule drafts: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Add rule</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Add rules</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Describe a rule...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Send</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cooldown (seconds)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Match mode</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Pattern</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>text or regular expression</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Replacement</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>replacement text (may be empty)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Case sensitive</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Reason</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>why this was blocked</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>User message</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>optional message</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Level</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Message</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>optional log message</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Include context</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Format</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Severity</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>optional alert message</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Description</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>human-readable event text</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Target URL</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Preserve query</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Actions removed because they are not valid for the current condition property: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Action %1 is not valid for the current %2 condition property</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Action %1 needs %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Action</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>selected action</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Rule draft is ready.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>I could not understand that as a supported XAPT rule. No changes were made. Try, for example:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 needs a condition value.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 needs at least one comma-separated value.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 needs a numeric value.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 is not valid for %2.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 is not supported by %2.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The model returned an invalid rule draft.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 needs %2.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 has an invalid %2.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 does not support %2.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The generated rule has no actions.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 is not valid for the selected %2 conditions.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The model generated %1 more than once.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Generated rule</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Unsupported scope: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>I could not use that draft: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The generated draft failed validation: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The generated draft could not be added: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Rules added to the current file: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Generated rules added: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Condition %1 has no value</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Condition %1 needs at least one comma-separated value</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Condition %1 value must be numeric</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Condition %1 value is not valid for %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>All (AND)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Any (OR)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Equals</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Not equals</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Contains</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Does not contain</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Starts with</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Ends with</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Regex</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Is true</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Is false</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Greater than</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Greater or equal</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Less than</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Less or equal</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>In</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Not in</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 must be a JSON array</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 must be a JSON object</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>SecurityTools</name>
    <message>
        <source>Selected text is not valid Base64.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Selected text is not valid canonical Base64.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Decoded Base64 data is not valid UTF-8 text.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>URL-encoded text contains an incomplete percent escape.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>URL-encoded text contains an invalid percent escape.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>URL-decoded data is not valid UTF-8 text.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Selected text contains a non-hexadecimal character.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Hexadecimal text must contain an even number of digits.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Decoded hexadecimal data is not valid UTF-8 text.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Unsupported decode or encode operation.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Unsupported text transformation.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Unsupported hash algorithm.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Choose a local CSV file.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Selected text is too large</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>DNS lookup failed: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No reverse DNS name was found for %1.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>IP address: %1

Host name: %2</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>SystemVars</name>
    <message>
        <source>Domain %1 not found!</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Domain %1 not found, please check internet connection! (error: %2)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Domain %1 sent an invalid configuration document! (error: %2)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 hours and %2 minutes and %3 seconds</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>TimestampAuthority</name>
    <message>
        <source>Not an http or https address</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>File not found</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>not time-stamped: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>not time-stamped: no authority configured</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>WorkspaceBase</name>
    <message>
        <source>Ungrouped</source>
        <translation type="unfinished"></translation>
    </message>
</context>
</TS>
