<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en">
<context>
    <name>Acquisition</name>
    <message>
        <source>Mobile Acquisition</source>
        <translation>Mobile Acquisition</translation>
    </message>
    <message>
        <source>Mail Acquisition</source>
        <translation>Mail Acquisition</translation>
    </message>
    <message>
        <source>Web Acquisition</source>
        <translation>Web Acquisition</translation>
    </message>
    <message>
        <source>Full Screen Acquisition</source>
        <translation>Full Screen Acquisition</translation>
    </message>
    <message>
        <source>Region Screen Acquisition</source>
        <translation>Region Screen Acquisition</translation>
    </message>
    <message>
        <source>App Window Acquisition</source>
        <translation>App Window Acquisition</translation>
    </message>
    <message>
        <source>Screen Acquisition</source>
        <translation>Screen Acquisition</translation>
    </message>
    <message>
        <source>The acquisition was archived with packaging warnings. See %1 inside the ZIP for affected files, reasons and previous attempts. Original source files were retained for recovery.</source>
        <translation>The acquisition was archived with packaging warnings. See %1 inside the ZIP for affected files, reasons and previous attempts. Original source files were retained for recovery.</translation>
    </message>
</context>
<context>
    <name>AcquisitionDatabase</name>
    <message>
        <source>Corrupted</source>
        <translation>Corrupted</translation>
    </message>
</context>
<context>
    <name>AcquisitionReportEvidenceList</name>
    <message>
        <source>LIST OF EVIDENCE PART OF THIS ACQUISITION SESSION:</source>
        <translation>LIST OF EVIDENCE PART OF THIS ACQUISITION SESSION:</translation>
    </message>
    <message>
        <source>N.</source>
        <translation>N.</translation>
    </message>
    <message>
        <source>Evidence Type</source>
        <translation>Evidence Type</translation>
    </message>
    <message>
        <source>Evidence Package Filename</source>
        <translation>Evidence Package Filename</translation>
    </message>
    <message>
        <source>Integrity Hash (SHA2_256)</source>
        <translation>Integrity Hash (SHA2_256)</translation>
    </message>
    <message>
        <source>No evidence was collected during this acquisition.</source>
        <translation>No evidence was collected during this acquisition.</translation>
    </message>
    <message>
        <source>Device ID:</source>
        <translation>Device ID:</translation>
    </message>
    <message>
        <source>Evidence package not found</source>
        <translation>Evidence package not found</translation>
    </message>
    <message>
        <source>Unavailable</source>
        <translation>Unavailable</translation>
    </message>
    <message>
        <source>Title:</source>
        <translation>Title:</translation>
    </message>
    <message>
        <source>URL:</source>
        <translation>URL:</translation>
    </message>
    <message>
        <source>UA:</source>
        <translation>UA:</translation>
    </message>
    <message>
        <source>Title Left:</source>
        <translation>Title Left:</translation>
    </message>
    <message>
        <source>URL Left:</source>
        <translation>URL Left:</translation>
    </message>
    <message>
        <source>UA Left:</source>
        <translation>UA Left:</translation>
    </message>
    <message>
        <source>Title Right:</source>
        <translation>Title Right:</translation>
    </message>
    <message>
        <source>URL Right:</source>
        <translation>URL Right:</translation>
    </message>
    <message>
        <source>UA Right:</source>
        <translation>UA Right:</translation>
    </message>
    <message>
        <source>Comment:</source>
        <translation>Comment:</translation>
    </message>
    <message>
        <source>Evidence preview is unavailable.</source>
        <translation>Evidence preview is unavailable.</translation>
    </message>
    <message>
        <source>Download File Name</source>
        <translation>Download File Name</translation>
    </message>
    <message>
        <source>Video file name:</source>
        <translation>Video file name:</translation>
    </message>
    <message>
        <source>Downloaded file name:</source>
        <translation>Downloaded file name:</translation>
    </message>
    <message>
        <source>Video title:</source>
        <translation>Video title:</translation>
    </message>
    <message>
        <source>Video URL:</source>
        <translation>Video URL:</translation>
    </message>
    <message>
        <source>Video file hash (SHA2_256):</source>
        <translation>Video file hash (SHA2_256):</translation>
    </message>
    <message>
        <source>Downloaded file hash (SHA2_256):</source>
        <translation>Downloaded file hash (SHA2_256):</translation>
    </message>
    <message>
        <source>Video file information is unavailable.</source>
        <translation>Video file information is unavailable.</translation>
    </message>
    <message>
        <source>Evidence %1 (continued)</source>
        <translation>Evidence %1 (continued)</translation>
    </message>
</context>
<context>
    <name>AcquisitionReportPass</name>
    <message>
        <source>Acquisition Report</source>
        <translation>Acquisition Report</translation>
    </message>
    <message>
        <source>PARENTS DETAILS</source>
        <translation>PARENTS DETAILS</translation>
    </message>
    <message>
        <source>Parent Case ID:</source>
        <translation>Parent Case ID:</translation>
    </message>
    <message>
        <source>ACQUISITION SUMMARY</source>
        <translation>ACQUISITION SUMMARY</translation>
    </message>
    <message>
        <source>Acquisition ID:</source>
        <translation>Acquisition ID:</translation>
    </message>
    <message>
        <source>Acquisition Name:</source>
        <translation>Acquisition Name:</translation>
    </message>
    <message>
        <source>Acquisition Type:</source>
        <translation>Acquisition Type:</translation>
    </message>
    <message>
        <source>Acquisition Comment:</source>
        <translation>Acquisition Comment:</translation>
    </message>
    <message>
        <source>Email server:</source>
        <translation>Email server:</translation>
    </message>
    <message>
        <source>Mailbox Account:</source>
        <translation>Mailbox Account:</translation>
    </message>
    <message>
        <source>Creation Time (selected time zone):</source>
        <translation>Creation Time (selected time zone):</translation>
    </message>
    <message>
        <source>Creation Time (UTC):</source>
        <translation>Creation Time (UTC):</translation>
    </message>
    <message>
        <source>Closure Time (selected time zone):</source>
        <translation>Closure Time (selected time zone):</translation>
    </message>
    <message>
        <source>Closure Time (UTC):</source>
        <translation>Closure Time (UTC):</translation>
    </message>
    <message>
        <source>Duration:</source>
        <translation>Duration:</translation>
    </message>
    <message>
        <source>Operator Name:</source>
        <translation>Operator Name:</translation>
    </message>
    <message>
        <source>Sablonet Version:</source>
        <translation>Sablonet Version:</translation>
    </message>
    <message>
        <source>ACQUISITION PACKAGE DETAILS &amp; HASH VALUES</source>
        <translation>ACQUISITION PACKAGE DETAILS &amp; HASH VALUES</translation>
    </message>
    <message>
        <source>Available acquisition data has been included in an archive (.zip file), saved and hashed with the following specifications</source>
        <translation>Available acquisition data has been included in an archive (.zip file), saved and hashed with the following specifications</translation>
    </message>
    <message>
        <source>Filename:</source>
        <translation>Filename:</translation>
    </message>
    <message>
        <source>File Size (Bytes):</source>
        <translation>File Size (Bytes):</translation>
    </message>
    <message>
        <source>Creation Date (selected time zone):</source>
        <translation>Creation Date (selected time zone):</translation>
    </message>
    <message>
        <source>Creation Date UTC:</source>
        <translation>Creation Date UTC:</translation>
    </message>
    <message>
        <source>MD5_128 Hash:</source>
        <translation>MD5_128 Hash:</translation>
    </message>
    <message>
        <source>SHA2_256 Hash:</source>
        <translation>SHA2_256 Hash:</translation>
    </message>
    <message>
        <source>SHA3_256 Hash:</source>
        <translation>SHA3_256 Hash:</translation>
    </message>
    <message>
        <source>Enabled</source>
        <translation>Enabled</translation>
    </message>
    <message>
        <source>Disabled</source>
        <translation>Disabled</translation>
    </message>
    <message>
        <source>ACQUISITION OPTIONS</source>
        <translation>ACQUISITION OPTIONS</translation>
    </message>
    <message>
        <source>Accept all</source>
        <translation>Accept all</translation>
    </message>
    <message>
        <source>Reject all</source>
        <translation>Reject all</translation>
    </message>
    <message>
        <source>Secure With Fallback</source>
        <translation>Secure With Fallback</translation>
    </message>
    <message>
        <source>Secure Only</source>
        <translation>Secure Only</translation>
    </message>
    <message>
        <source>System</source>
        <translation>System</translation>
    </message>
    <message>
        <source>(requested; not applied)</source>
        <translation>(requested; not applied)</translation>
    </message>
    <message>
        <source>Video Recording:</source>
        <translation>Video Recording:</translation>
    </message>
    <message>
        <source>Save each Evidence Report Online:</source>
        <translation>Save each Evidence Report Online:</translation>
    </message>
    <message>
        <source>Realtime Evidence Timestamp:</source>
        <translation>Realtime Evidence Timestamp:</translation>
    </message>
    <message>
        <source>RFC 3161 Time-stamp Authority:</source>
        <translation>RFC 3161 Time-stamp Authority:</translation>
    </message>
    <message>
        <source>System Network Traffic Dump (PCAP):</source>
        <translation>System Network Traffic Dump (PCAP):</translation>
    </message>
    <message>
        <source>Application Network Traffic Dump (HAR):</source>
        <translation>Application Network Traffic Dump (HAR):</translation>
    </message>
    <message>
        <source>Chromium Network Audit (NetLog):</source>
        <translation>Chromium Network Audit (NetLog):</translation>
    </message>
    <message>
        <source>Automatic Tests:</source>
        <translation>Automatic Tests:</translation>
    </message>
    <message>
        <source>Fetch WHOIS Data:</source>
        <translation>Fetch WHOIS Data:</translation>
    </message>
    <message>
        <source>Save System Info</source>
        <translation>Save System Info</translation>
    </message>
    <message>
        <source>Save Certificates</source>
        <translation>Save Certificates</translation>
    </message>
    <message>
        <source>Advanced Resources Collection</source>
        <translation>Advanced Resources Collection</translation>
    </message>
    <message>
        <source>Advanced Cookies Collection</source>
        <translation>Advanced Cookies Collection</translation>
    </message>
    <message>
        <source>Secure download:</source>
        <translation>Secure download:</translation>
    </message>
    <message>
        <source>Automatic Cookie Consent:</source>
        <translation>Automatic Cookie Consent:</translation>
    </message>
    <message>
        <source>Content Language</source>
        <translation>Content Language</translation>
    </message>
    <message>
        <source>Default</source>
        <translation>Default</translation>
    </message>
    <message>
        <source>User Agent:</source>
        <translation>User Agent:</translation>
    </message>
    <message>
        <source>TOR:</source>
        <translation>TOR:</translation>
    </message>
    <message>
        <source>DNS Over HTTPS:</source>
        <translation>DNS Over HTTPS:</translation>
    </message>
    <message>
        <source>PAGES VISITED</source>
        <translation>PAGES VISITED</translation>
    </message>
    <message>
        <source>IMAGES NOT SHOWN IN THE PAGE SHOTS:</source>
        <translation>IMAGES NOT SHOWN IN THE PAGE SHOTS:</translation>
    </message>
    <message>
        <source>The page shots of these pages do not show these images of the page: they were still not loaded when their part of the page was taken.</source>
        <translation>The page shots of these pages do not show these images of the page: they were still not loaded when their part of the page was taken.</translation>
    </message>
    <message>
        <source>ACQUISITION NETWORK ENVIRONMENT:</source>
        <translation>ACQUISITION NETWORK ENVIRONMENT:</translation>
    </message>
    <message>
        <source>Public IP:</source>
        <translation>Public IP:</translation>
    </message>
    <message>
        <source>Exit Country:</source>
        <translation>Exit Country:</translation>
    </message>
    <message>
        <source>Proxy IP Used:</source>
        <translation>Proxy IP Used:</translation>
    </message>
    <message>
        <source>PCAP Filename</source>
        <translation>PCAP Filename</translation>
    </message>
    <message>
        <source>PCAP File Size</source>
        <translation>PCAP File Size</translation>
    </message>
    <message>
        <source>PCAP SHA2_256 Hash:</source>
        <translation>PCAP SHA2_256 Hash:</translation>
    </message>
    <message>
        <source>TShark Version:</source>
        <translation>TShark Version:</translation>
    </message>
    <message>
        <source>TShark SHA2_256 Hash:</source>
        <translation>TShark SHA2_256 Hash:</translation>
    </message>
    <message>
        <source>In order to be able to decrypt in the future the SSL traffic contained inside the PCAP, the below SSL keys have been saved from the web browser profile.</source>
        <translation>In order to be able to decrypt in the future the SSL traffic contained inside the PCAP, the below SSL keys have been saved from the web browser profile.</translation>
    </message>
    <message>
        <source>SSL/TLS Keys File:</source>
        <translation>SSL/TLS Keys File:</translation>
    </message>
    <message>
        <source>SSL/TLS Folder:</source>
        <translation>SSL/TLS Folder:</translation>
    </message>
    <message>
        <source>SSL/TLS SHA2_256 Hash:</source>
        <translation>SSL/TLS SHA2_256 Hash:</translation>
    </message>
    <message>
        <source>Network traffic for this acquisition is was disabled</source>
        <translation>Network traffic for this acquisition is was disabled</translation>
    </message>
    <message>
        <source>The network traffic of this acquisition was not recorded: the capture program wrote no PCAP data. Reason: %1</source>
        <translation>The network traffic of this acquisition was not recorded: the capture program wrote no PCAP data. Reason: %1</translation>
    </message>
    <message>
        <source>not known</source>
        <translation>not known</translation>
    </message>
    <message>
        <source>The network traffic of the entire acquisition session has been saved and the resulting Network PCAP File was saved with the following specifications</source>
        <translation>The network traffic of the entire acquisition session has been saved and the resulting Network PCAP File was saved with the following specifications</translation>
    </message>
    <message>
        <source>Application network HAR acquisition was disabled</source>
        <translation>Application network HAR acquisition was disabled</translation>
    </message>
    <message>
        <source>Application network HAR acquisition was enabled, but the artifact was not created or could not be read</source>
        <translation>Application network HAR acquisition was enabled, but the artifact was not created or could not be read</translation>
    </message>
    <message>
        <source>Available HTTP(S) traffic observed by the Sablonet browser was saved in HTTP Archive (HAR) format with the following specifications. This is a best-effort application-level artifact, not a packet capture</source>
        <translation>Available HTTP(S) traffic observed by the Sablonet browser was saved in HTTP Archive (HAR) format with the following specifications. This is a best-effort application-level artifact, not a packet capture</translation>
    </message>
    <message>
        <source>HAR Filename:</source>
        <translation>HAR Filename:</translation>
    </message>
    <message>
        <source>HAR File Size (Bytes):</source>
        <translation>HAR File Size (Bytes):</translation>
    </message>
    <message>
        <source>HAR SHA2_256 Hash:</source>
        <translation>HAR SHA2_256 Hash:</translation>
    </message>
    <message>
        <source>Captured Request and Response Bodies:</source>
        <translation>Captured Request and Response Bodies:</translation>
    </message>
    <message>
        <source>Chromium NetLog capture was disabled</source>
        <translation>Chromium NetLog capture was disabled</translation>
    </message>
    <message>
        <source>Chromium NetLog was enabled, but the artifact was not created or could not be read</source>
        <translation>Chromium NetLog was enabled, but the artifact was not created or could not be read</translation>
    </message>
    <message>
        <source>NetLog Filename:</source>
        <translation>NetLog Filename:</translation>
    </message>
    <message>
        <source>NetLog File Size (Bytes):</source>
        <translation>NetLog File Size (Bytes):</translation>
    </message>
    <message>
        <source>NetLog SHA2_256 Hash:</source>
        <translation>NetLog SHA2_256 Hash:</translation>
    </message>
    <message>
        <source>Capture Mode:</source>
        <translation>Capture Mode:</translation>
    </message>
    <message>
        <source>The browser terminated abnormally; NetLog may be incomplete</source>
        <translation>The browser terminated abnormally; NetLog may be incomplete</translation>
    </message>
    <message>
        <source>ACQUISITION SESSION VIDEO RECORDING:</source>
        <translation>ACQUISITION SESSION VIDEO RECORDING:</translation>
    </message>
    <message>
        <source>The entire acquisition session has been video recorded. The resulting Video File was saved with the following specifications</source>
        <translation>The entire acquisition session has been video recorded. The resulting Video File was saved with the following specifications</translation>
    </message>
    <message>
        <source>Video for this acquisition is was disabled</source>
        <translation>Video for this acquisition is was disabled</translation>
    </message>
    <message>
        <source>Folder:</source>
        <translation>Folder:</translation>
    </message>
    <message>
        <source>Video Logs:</source>
        <translation>Video Logs:</translation>
    </message>
    <message>
        <source>MAILS NOT DOWNLOADED:</source>
        <translation>MAILS NOT DOWNLOADED:</translation>
    </message>
    <message>
        <source>Not known: the chain of custody of the mail download was not read</source>
        <translation>Not known: the chain of custody of the mail download was not read</translation>
    </message>
    <message>
        <source>None: every mail marked for download was downloaded</source>
        <translation>None: every mail marked for download was downloaded</translation>
    </message>
    <message>
        <source>These marked mails were not downloaded, each with the reason recorded in the chain of custody:</source>
        <translation>These marked mails were not downloaded, each with the reason recorded in the chain of custody:</translation>
    </message>
</context>
<context>
    <name>BrowserProcess</name>
    <message>
        <source>Unable to start the server: %1.</source>
        <translation>Unable to start the server: %1.</translation>
    </message>
</context>
<context>
    <name>Case</name>
    <message>
        <source>&lt;&lt;Unknown&gt;&gt;</source>
        <translation>&lt;&lt;Unknown&gt;&gt;</translation>
    </message>
    <message>
        <source>Open</source>
        <translation>Open</translation>
    </message>
</context>
<context>
    <name>CheckedSaveFile</name>
    <message>
        <source>Could not write %1</source>
        <translation>Could not write %1</translation>
    </message>
</context>
<context>
    <name>FTIEntry</name>
    <message>
        <source>HTML</source>
        <translation>HTML</translation>
    </message>
    <message>
        <source>Text</source>
        <translation>Text</translation>
    </message>
    <message>
        <source>RegexHTML</source>
        <translation>RegexHTML</translation>
    </message>
    <message>
        <source>RegexText</source>
        <translation>RegexText</translation>
    </message>
    <message>
        <source>Script</source>
        <translation>Script</translation>
    </message>
    <message>
        <source>Meta</source>
        <translation>Meta</translation>
    </message>
    <message>
        <source>Unknown</source>
        <translation>Unknown</translation>
    </message>
</context>
<context>
    <name>FileSystem</name>
    <message>
        <source>Select File</source>
        <translation>Select File</translation>
    </message>
</context>
<context>
    <name>FolderWriteCheck</name>
    <message>
        <source>The folder %1 cannot be written: %2. Please check the folder, or choose another data folder in the settings.</source>
        <translation>The folder %1 cannot be written: %2. Please check the folder, or choose another data folder in the settings.</translation>
    </message>
</context>
<context>
    <name>Hit</name>
    <message>
        <source>HTML</source>
        <translation>HTML</translation>
    </message>
    <message>
        <source>Text</source>
        <translation>Text</translation>
    </message>
    <message>
        <source>RegexHTML</source>
        <translation>RegexHTML</translation>
    </message>
    <message>
        <source>RegexText</source>
        <translation>RegexText</translation>
    </message>
    <message>
        <source>Script</source>
        <translation>Script</translation>
    </message>
    <message>
        <source>Meta</source>
        <translation>Meta</translation>
    </message>
</context>
<context>
    <name>LocalEvidenceReport</name>
    <message>
        <source>PARENTS DETAILS</source>
        <translation>PARENTS DETAILS</translation>
    </message>
    <message>
        <source>Parent Case ID</source>
        <translation>Parent Case ID</translation>
    </message>
    <message>
        <source>Parent Acquisition ID</source>
        <translation>Parent Acquisition ID</translation>
    </message>
    <message>
        <source>Evidence ID</source>
        <translation>Evidence ID</translation>
    </message>
    <message>
        <source>Evidence Owner</source>
        <translation>Evidence Owner</translation>
    </message>
    <message>
        <source>Investigator Name</source>
        <translation>Investigator Name</translation>
    </message>
    <message>
        <source>Timestamp (UTC)</source>
        <translation>Timestamp (UTC)</translation>
    </message>
    <message>
        <source>Timestamp
(display time zone)</source>
        <translation>Timestamp
(display time zone)</translation>
    </message>
    <message>
        <source>Display Time Zone</source>
        <translation>Display Time Zone</translation>
    </message>
    <message>
        <source>Sablonet Version</source>
        <translation>Sablonet Version</translation>
    </message>
    <message>
        <source>Quillon Version</source>
        <translation>Quillon Version</translation>
    </message>
    <message>
        <source>Type</source>
        <translation>Type</translation>
    </message>
    <message>
        <source>Description</source>
        <translation>Description</translation>
    </message>
    <message>
        <source>Note</source>
        <translation>Note</translation>
    </message>
    <message>
        <source>EVIDENCE SUMMARY</source>
        <translation>EVIDENCE SUMMARY</translation>
    </message>
    <message>
        <source>Device ID</source>
        <translation>Device ID</translation>
    </message>
    <message>
        <source>URL</source>
        <translation>URL</translation>
    </message>
    <message>
        <source> Left Browser</source>
        <translation> Left Browser</translation>
    </message>
    <message>
        <source> Right Browser</source>
        <translation> Right Browser</translation>
    </message>
    <message>
        <source>Comment</source>
        <translation>Comment</translation>
    </message>
    <message>
        <source>EVIDENCE DETAILS</source>
        <translation>EVIDENCE DETAILS</translation>
    </message>
    <message>
        <source>EVIDENCE PREVIEW</source>
        <translation>EVIDENCE PREVIEW</translation>
    </message>
    <message>
        <source>File Name</source>
        <translation>File Name</translation>
    </message>
    <message>
        <source>SHA2_256 Hash</source>
        <translation>SHA2_256 Hash</translation>
    </message>
    <message>
        <source>Video Title</source>
        <translation>Video Title</translation>
    </message>
    <message>
        <source>Video URL</source>
        <translation>Video URL</translation>
    </message>
    <message>
        <source>ASSOCIATED DOWNLOADS</source>
        <translation>ASSOCIATED DOWNLOADS</translation>
    </message>
    <message>
        <source>Original File Name</source>
        <translation>Original File Name</translation>
    </message>
    <message>
        <source>Secure Archive Name</source>
        <translation>Secure Archive Name</translation>
    </message>
    <message>
        <source>SECURED FILE DOWNLOAD INFORMATION</source>
        <translation>SECURED FILE DOWNLOAD INFORMATION</translation>
    </message>
    <message>
        <source>FILE DOWNLOAD INFORMATION</source>
        <translation>FILE DOWNLOAD INFORMATION</translation>
    </message>
    <message>
        <source>Original Video URL</source>
        <translation>Original Video URL</translation>
    </message>
    <message>
        <source>Video File Name</source>
        <translation>Video File Name</translation>
    </message>
    <message>
        <source>SHA-256</source>
        <translation>SHA-256</translation>
    </message>
    <message>
        <source>VIDEO DETAILS</source>
        <translation>VIDEO DETAILS</translation>
    </message>
    <message>
        <source>File Size (Bytes)</source>
        <translation>File Size (Bytes)</translation>
    </message>
    <message>
        <source>Creation Date (UTC)</source>
        <translation>Creation Date (UTC)</translation>
    </message>
    <message>
        <source>Creation Date
(display time zone)</source>
        <translation>Creation Date
(display time zone)</translation>
    </message>
    <message>
        <source>MD5_128 Hash</source>
        <translation>MD5_128 Hash</translation>
    </message>
    <message>
        <source>SHA3_256 Hash</source>
        <translation>SHA3_256 Hash</translation>
    </message>
    <message>
        <source>EVIDENCE PACKAGE DETAILS &amp; HASH VALUES</source>
        <translation>EVIDENCE PACKAGE DETAILS &amp; HASH VALUES</translation>
    </message>
    <message>
        <source>The entire evidence content has been included into an archive (.zip file), saved and hashed as below:</source>
        <translation>The entire evidence content has been included into an archive (.zip file), saved and hashed as below:</translation>
    </message>
    <message>
        <source>SOCIAL PROFILE METADATA</source>
        <translation>SOCIAL PROFILE METADATA</translation>
    </message>
    <message>
        <source>SOCIAL POST METADATA</source>
        <translation>SOCIAL POST METADATA</translation>
    </message>
    <message>
        <source> - LEFT BROWSER</source>
        <translation> - LEFT BROWSER</translation>
    </message>
    <message>
        <source> - RIGHT BROWSER</source>
        <translation> - RIGHT BROWSER</translation>
    </message>
    <message>
        <source>Title</source>
        <translation>Title</translation>
    </message>
    <message>
        <source>User Agent</source>
        <translation>User Agent</translation>
    </message>
</context>
<context>
    <name>NorvaSecurityActionFeedback</name>
    <message>
        <source>Copied</source>
        <translation>Copied</translation>
    </message>
    <message>
        <source>Done</source>
        <translation>Done</translation>
    </message>
    <message>
        <source>The Security action failed.</source>
        <translation>The Security action failed.</translation>
    </message>
    <message>
        <source>Security action failed</source>
        <translation>Security action failed</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
</context>
<context>
    <name>NorvaSecurityContextMenuItem</name>
    <message>
        <source>Selected text exceeds the configured size limit.</source>
        <translation>Selected text exceeds the configured size limit.</translation>
    </message>
    <message>
        <source>Security</source>
        <translation>Security</translation>
    </message>
    <message>
        <source>Unable to transform the selected text.</source>
        <translation>Unable to transform the selected text.</translation>
    </message>
    <message>
        <source>Unable to decode or encode the selected text.</source>
        <translation>Unable to decode or encode the selected text.</translation>
    </message>
    <message>
        <source>Unable to calculate the selected hash.</source>
        <translation>Unable to calculate the selected hash.</translation>
    </message>
    <message>
        <source>Unable to convert the selected time.</source>
        <translation>Unable to convert the selected time.</translation>
    </message>
    <message>
        <source>The Security action did not return a result.</source>
        <translation>The Security action did not return a result.</translation>
    </message>
    <message>
        <source>Unable to copy the result to the clipboard.</source>
        <translation>Unable to copy the result to the clipboard.</translation>
    </message>
    <message>
        <source>Clipboard access is disabled by policy.</source>
        <translation>Clipboard access is disabled by policy.</translation>
    </message>
    <message>
        <source>Advanced...</source>
        <translation>Advanced...</translation>
    </message>
    <message>
        <source>No text selected - %1 disabled</source>
        <translation>No text selected - %1 disabled</translation>
    </message>
    <message>
        <source>Some actions are disabled by the selected-text size limit</source>
        <translation>Some actions are disabled by the selected-text size limit</translation>
    </message>
    <message>
        <source>Clipboard &amp; Text</source>
        <translation>Clipboard &amp; Text</translation>
    </message>
    <message>
        <source>Copy Defanged</source>
        <translation>Copy Defanged</translation>
    </message>
    <message>
        <source>Copy Refanged</source>
        <translation>Copy Refanged</translation>
    </message>
    <message>
        <source>Copy Normalized</source>
        <translation>Copy Normalized</translation>
    </message>
    <message>
        <source>Copy Without Spaces</source>
        <translation>Copy Without Spaces</translation>
    </message>
    <message>
        <source>Decode / Encode</source>
        <translation>Decode / Encode</translation>
    </message>
    <message>
        <source>Decode Base64</source>
        <translation>Decode Base64</translation>
    </message>
    <message>
        <source>Encode Base64</source>
        <translation>Encode Base64</translation>
    </message>
    <message>
        <source>URL Decode</source>
        <translation>URL Decode</translation>
    </message>
    <message>
        <source>URL Encode</source>
        <translation>URL Encode</translation>
    </message>
    <message>
        <source>Decode Hex</source>
        <translation>Decode Hex</translation>
    </message>
    <message>
        <source>Encode Hex</source>
        <translation>Encode Hex</translation>
    </message>
    <message>
        <source>Convert Time</source>
        <translation>Convert Time</translation>
    </message>
    <message>
        <source>Unrecognized date/time format</source>
        <translation>Unrecognized date/time format</translation>
    </message>
    <message>
        <source>Unix Seconds -&gt; Local Time</source>
        <translation>Unix Seconds -&gt; Local Time</translation>
    </message>
    <message>
        <source>Unix Seconds -&gt; UTC</source>
        <translation>Unix Seconds -&gt; UTC</translation>
    </message>
    <message>
        <source>Unix Milliseconds -&gt; Local Time</source>
        <translation>Unix Milliseconds -&gt; Local Time</translation>
    </message>
    <message>
        <source>Unix Milliseconds -&gt; UTC</source>
        <translation>Unix Milliseconds -&gt; UTC</translation>
    </message>
    <message>
        <source>Date/Time -&gt; Unix Seconds</source>
        <translation>Date/Time -&gt; Unix Seconds</translation>
    </message>
    <message>
        <source>Date/Time -&gt; Unix Milliseconds</source>
        <translation>Date/Time -&gt; Unix Milliseconds</translation>
    </message>
    <message>
        <source>Convert to UTC</source>
        <translation>Convert to UTC</translation>
    </message>
    <message>
        <source>Convert to Local Time</source>
        <translation>Convert to Local Time</translation>
    </message>
    <message>
        <source>Copy Current Time</source>
        <translation>Copy Current Time</translation>
    </message>
    <message>
        <source>Local Date/Time</source>
        <translation>Local Date/Time</translation>
    </message>
    <message>
        <source>Local Date/Time with Milliseconds</source>
        <translation>Local Date/Time with Milliseconds</translation>
    </message>
    <message>
        <source>UTC Date/Time</source>
        <translation>UTC Date/Time</translation>
    </message>
    <message>
        <source>UTC Date/Time with Milliseconds</source>
        <translation>UTC Date/Time with Milliseconds</translation>
    </message>
    <message>
        <source>ISO 8601 UTC</source>
        <translation>ISO 8601 UTC</translation>
    </message>
    <message>
        <source>ISO 8601 Local</source>
        <translation>ISO 8601 Local</translation>
    </message>
    <message>
        <source>Unix Seconds</source>
        <translation>Unix Seconds</translation>
    </message>
    <message>
        <source>Unix Milliseconds</source>
        <translation>Unix Milliseconds</translation>
    </message>
    <message>
        <source>Hash</source>
        <translation>Hash</translation>
    </message>
    <message>
        <source>Copy MD5</source>
        <translation>Copy MD5</translation>
    </message>
    <message>
        <source>Copy SHA-1</source>
        <translation>Copy SHA-1</translation>
    </message>
    <message>
        <source>Copy SHA-256</source>
        <translation>Copy SHA-256</translation>
    </message>
    <message>
        <source>Copy SHA-512</source>
        <translation>Copy SHA-512</translation>
    </message>
    <message>
        <source>Investigate</source>
        <translation>Investigate</translation>
    </message>
    <message>
        <source>Search VirusTotal</source>
        <translation>Search VirusTotal</translation>
    </message>
    <message>
        <source>Search AbuseIPDB</source>
        <translation>Search AbuseIPDB</translation>
    </message>
    <message>
        <source>Search URLScan</source>
        <translation>Search URLScan</translation>
    </message>
    <message>
        <source>Open in Browserling</source>
        <translation>Open in Browserling</translation>
    </message>
    <message>
        <source>Search GreyNoise</source>
        <translation>Search GreyNoise</translation>
    </message>
    <message>
        <source>Search Shodan</source>
        <translation>Search Shodan</translation>
    </message>
    <message>
        <source>Search AlienVault OTX</source>
        <translation>Search AlienVault OTX</translation>
    </message>
    <message>
        <source>Search Hybrid Analysis</source>
        <translation>Search Hybrid Analysis</translation>
    </message>
    <message>
        <source>Search Google</source>
        <translation>Search Google</translation>
    </message>
    <message>
        <source>DNS Lookup</source>
        <translation>DNS Lookup</translation>
    </message>
    <message>
        <source>Reverse DNS</source>
        <translation>Reverse DNS</translation>
    </message>
    <message>
        <source>Analyze</source>
        <translation>Analyze</translation>
    </message>
    <message>
        <source>Extract Indicators</source>
        <translation>Extract Indicators</translation>
    </message>
    <message>
        <source>Identify Text Type</source>
        <translation>Identify Text Type</translation>
    </message>
    <message>
        <source>Decode JWT</source>
        <translation>Decode JWT</translation>
    </message>
    <message>
        <source>Open in CyberChef</source>
        <translation>Open in CyberChef</translation>
    </message>
</context>
<context>
    <name>NorvaSecurityInvestigationDialog</name>
    <message>
        <source>Search VirusTotal</source>
        <translation>Search VirusTotal</translation>
    </message>
    <message>
        <source>VirusTotal</source>
        <translation>VirusTotal</translation>
    </message>
    <message>
        <source>Search AbuseIPDB</source>
        <translation>Search AbuseIPDB</translation>
    </message>
    <message>
        <source>AbuseIPDB</source>
        <translation>AbuseIPDB</translation>
    </message>
    <message>
        <source>Search URLScan</source>
        <translation>Search URLScan</translation>
    </message>
    <message>
        <source>URLScan</source>
        <translation>URLScan</translation>
    </message>
    <message>
        <source>Open in Browserling</source>
        <translation>Open in Browserling</translation>
    </message>
    <message>
        <source>Browserling</source>
        <translation>Browserling</translation>
    </message>
    <message>
        <source>Search GreyNoise</source>
        <translation>Search GreyNoise</translation>
    </message>
    <message>
        <source>GreyNoise</source>
        <translation>GreyNoise</translation>
    </message>
    <message>
        <source>Search Shodan</source>
        <translation>Search Shodan</translation>
    </message>
    <message>
        <source>Shodan</source>
        <translation>Shodan</translation>
    </message>
    <message>
        <source>Search AlienVault OTX</source>
        <translation>Search AlienVault OTX</translation>
    </message>
    <message>
        <source>AlienVault OTX</source>
        <translation>AlienVault OTX</translation>
    </message>
    <message>
        <source>Search Hybrid Analysis</source>
        <translation>Search Hybrid Analysis</translation>
    </message>
    <message>
        <source>Hybrid Analysis</source>
        <translation>Hybrid Analysis</translation>
    </message>
    <message>
        <source>Search Google</source>
        <translation>Search Google</translation>
    </message>
    <message>
        <source>Google</source>
        <translation>Google</translation>
    </message>
    <message>
        <source>DNS Lookup</source>
        <translation>DNS Lookup</translation>
    </message>
    <message>
        <source>Reverse DNS</source>
        <translation>Reverse DNS</translation>
    </message>
    <message>
        <source>Opening sends this URL to Browserling, whose remote browser may request the target.</source>
        <translation>Opening sends this URL to Browserling, whose remote browser may request the target.</translation>
    </message>
    <message>
        <source>Opening sends this value to %1.</source>
        <translation>Opening sends this value to %1.</translation>
    </message>
    <message>
        <source>Opening sends this value to the selected provider.</source>
        <translation>Opening sends this value to the selected provider.</translation>
    </message>
    <message>
        <source>Enter text to investigate.</source>
        <translation>Enter text to investigate.</translation>
    </message>
    <message>
        <source>Input cannot be empty.</source>
        <translation>Input cannot be empty.</translation>
    </message>
    <message>
        <source>Unable to prepare this investigation.</source>
        <translation>Unable to prepare this investigation.</translation>
    </message>
    <message>
        <source>Enter a valid value for this investigation.</source>
        <translation>Enter a valid value for this investigation.</translation>
    </message>
    <message>
        <source>DNS queries send this value to the configured resolver.</source>
        <translation>DNS queries send this value to the configured resolver.</translation>
    </message>
    <message>
        <source>DNS lookup in progress...</source>
        <translation>DNS lookup in progress...</translation>
    </message>
    <message>
        <source>Unable to start DNS lookup.</source>
        <translation>Unable to start DNS lookup.</translation>
    </message>
    <message>
        <source>No DNS records found.</source>
        <translation>No DNS records found.</translation>
    </message>
    <message>
        <source>DNS lookup failed.</source>
        <translation>DNS lookup failed.</translation>
    </message>
    <message>
        <source>DNS lookup completed. Queries are sent to the configured resolver.</source>
        <translation>DNS lookup completed. Queries are sent to the configured resolver.</translation>
    </message>
    <message>
        <source>DNS lookup failed. You can correct the input and run it again.</source>
        <translation>DNS lookup failed. You can correct the input and run it again.</translation>
    </message>
    <message>
        <source>DNS lookup timed out.</source>
        <translation>DNS lookup timed out.</translation>
    </message>
    <message>
        <source>DNS lookup timed out. You can run it again.</source>
        <translation>DNS lookup timed out. You can run it again.</translation>
    </message>
    <message>
        <source>Investigate Advanced</source>
        <translation>Investigate Advanced</translation>
    </message>
    <message>
        <source>Selected text</source>
        <translation>Selected text</translation>
    </message>
    <message>
        <source>Investigation</source>
        <translation>Investigation</translation>
    </message>
    <message>
        <source>Preview / Result</source>
        <translation>Preview / Result</translation>
    </message>
    <message>
        <source>CANCEL</source>
        <translation>CANCEL</translation>
    </message>
    <message>
        <source>RUN</source>
        <translation>RUN</translation>
    </message>
    <message>
        <source>OPEN</source>
        <translation>OPEN</translation>
    </message>
</context>
<context>
    <name>NorvaSecurityTextContextMenu</name>
    <message>
        <source>Copy</source>
        <translation>Copy</translation>
    </message>
    <message>
        <source>Paste</source>
        <translation>Paste</translation>
    </message>
</context>
<context>
    <name>NorvaSecurityTransformDialog</name>
    <message>
        <source>Selected text</source>
        <translation>Selected text</translation>
    </message>
    <message>
        <source>Input text</source>
        <translation>Input text</translation>
    </message>
    <message>
        <source>Copy Advanced</source>
        <translation>Copy Advanced</translation>
    </message>
    <message>
        <source>Copy Defanged</source>
        <translation>Copy Defanged</translation>
    </message>
    <message>
        <source>Copy Refanged</source>
        <translation>Copy Refanged</translation>
    </message>
    <message>
        <source>Copy Normalized</source>
        <translation>Copy Normalized</translation>
    </message>
    <message>
        <source>Copy Without Spaces</source>
        <translation>Copy Without Spaces</translation>
    </message>
    <message>
        <source>Time Advanced</source>
        <translation>Time Advanced</translation>
    </message>
    <message>
        <source>Unix Seconds → Local Time</source>
        <translation>Unix Seconds → Local Time</translation>
    </message>
    <message>
        <source>Unix Seconds → UTC</source>
        <translation>Unix Seconds → UTC</translation>
    </message>
    <message>
        <source>Unix Milliseconds → Local Time</source>
        <translation>Unix Milliseconds → Local Time</translation>
    </message>
    <message>
        <source>Unix Milliseconds → UTC</source>
        <translation>Unix Milliseconds → UTC</translation>
    </message>
    <message>
        <source>Date/Time → Unix Seconds</source>
        <translation>Date/Time → Unix Seconds</translation>
    </message>
    <message>
        <source>Date/Time → Unix Milliseconds</source>
        <translation>Date/Time → Unix Milliseconds</translation>
    </message>
    <message>
        <source>Convert to UTC</source>
        <translation>Convert to UTC</translation>
    </message>
    <message>
        <source>Convert to Local Time</source>
        <translation>Convert to Local Time</translation>
    </message>
    <message>
        <source>Decode / Encode Advanced</source>
        <translation>Decode / Encode Advanced</translation>
    </message>
    <message>
        <source>Decode Base64</source>
        <translation>Decode Base64</translation>
    </message>
    <message>
        <source>Encode Base64</source>
        <translation>Encode Base64</translation>
    </message>
    <message>
        <source>URL Decode</source>
        <translation>URL Decode</translation>
    </message>
    <message>
        <source>URL Encode</source>
        <translation>URL Encode</translation>
    </message>
    <message>
        <source>Decode Hex</source>
        <translation>Decode Hex</translation>
    </message>
    <message>
        <source>Encode Hex</source>
        <translation>Encode Hex</translation>
    </message>
    <message>
        <source>Hash Advanced</source>
        <translation>Hash Advanced</translation>
    </message>
    <message>
        <source>Copy MD5</source>
        <translation>Copy MD5</translation>
    </message>
    <message>
        <source>Copy SHA-1</source>
        <translation>Copy SHA-1</translation>
    </message>
    <message>
        <source>Copy SHA-256</source>
        <translation>Copy SHA-256</translation>
    </message>
    <message>
        <source>Copy SHA-512</source>
        <translation>Copy SHA-512</translation>
    </message>
    <message>
        <source>Analyze Advanced</source>
        <translation>Analyze Advanced</translation>
    </message>
    <message>
        <source>Extract Indicators</source>
        <translation>Extract Indicators</translation>
    </message>
    <message>
        <source>Identify Text Type</source>
        <translation>Identify Text Type</translation>
    </message>
    <message>
        <source>Decode JWT</source>
        <translation>Decode JWT</translation>
    </message>
    <message>
        <source>Current Time Advanced</source>
        <translation>Current Time Advanced</translation>
    </message>
    <message>
        <source>Local Date/Time</source>
        <translation>Local Date/Time</translation>
    </message>
    <message>
        <source>Local Date/Time with Milliseconds</source>
        <translation>Local Date/Time with Milliseconds</translation>
    </message>
    <message>
        <source>UTC Date/Time</source>
        <translation>UTC Date/Time</translation>
    </message>
    <message>
        <source>UTC Date/Time with Milliseconds</source>
        <translation>UTC Date/Time with Milliseconds</translation>
    </message>
    <message>
        <source>ISO 8601 UTC</source>
        <translation>ISO 8601 UTC</translation>
    </message>
    <message>
        <source>ISO 8601 Local</source>
        <translation>ISO 8601 Local</translation>
    </message>
    <message>
        <source>Unix Seconds</source>
        <translation>Unix Seconds</translation>
    </message>
    <message>
        <source>Unix Milliseconds</source>
        <translation>Unix Milliseconds</translation>
    </message>
    <message>
        <source>Unrecognized date/time format</source>
        <translation>Unrecognized date/time format</translation>
    </message>
    <message>
        <source>Interpreted as %1</source>
        <translation>Interpreted as %1</translation>
    </message>
    <message>
        <source>Detected %1</source>
        <translation>Detected %1</translation>
    </message>
    <message>
        <source>Format %1</source>
        <translation>Format %1</translation>
    </message>
    <message>
        <source>Locale %1</source>
        <translation>Locale %1</translation>
    </message>
    <message>
        <source>Time zone %1</source>
        <translation>Time zone %1</translation>
    </message>
    <message>
        <source>Clipboard access is disabled; CSV export remains available.</source>
        <translation>Clipboard access is disabled; CSV export remains available.</translation>
    </message>
    <message>
        <source>Clipboard access is disabled by policy.</source>
        <translation>Clipboard access is disabled by policy.</translation>
    </message>
    <message>
        <source>Unable to copy the result to the clipboard.</source>
        <translation>Unable to copy the result to the clipboard.</translation>
    </message>
    <message>
        <source>The Security action failed.</source>
        <translation>The Security action failed.</translation>
    </message>
    <message>
        <source>No indicators are available to copy.</source>
        <translation>No indicators are available to copy.</translation>
    </message>
    <message>
        <source>No indicators are available to export.</source>
        <translation>No indicators are available to export.</translation>
    </message>
    <message>
        <source>Unable to export the CSV file.</source>
        <translation>Unable to export the CSV file.</translation>
    </message>
    <message>
        <source>Export Indicators CSV</source>
        <translation>Export Indicators CSV</translation>
    </message>
    <message>
        <source>CSV files (*.csv)</source>
        <translation>CSV files (*.csv)</translation>
    </message>
    <message>
        <source>All files (*)</source>
        <translation>All files (*)</translation>
    </message>
    <message>
        <source>Date order</source>
        <translation>Date order</translation>
    </message>
    <message>
        <source>Auto</source>
        <translation>Auto</translation>
    </message>
    <message>
        <source>DD/MM</source>
        <translation>DD/MM</translation>
    </message>
    <message>
        <source>MM/DD</source>
        <translation>MM/DD</translation>
    </message>
    <message>
        <source>Transformation</source>
        <translation>Transformation</translation>
    </message>
    <message>
        <source>Result</source>
        <translation>Result</translation>
    </message>
    <message>
        <source>COPY ALL</source>
        <translation>COPY ALL</translation>
    </message>
    <message>
        <source>COPY DEFANGED</source>
        <translation>COPY DEFANGED</translation>
    </message>
    <message>
        <source>EXPORT CSV...</source>
        <translation>EXPORT CSV...</translation>
    </message>
    <message>
        <source>CANCEL</source>
        <translation>CANCEL</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
</context>
<context>
    <name>Proxy</name>
    <message>
        <source>Not connected</source>
        <translation>Not connected</translation>
    </message>
    <message>
        <source>ACQUIRING...</source>
        <translation>ACQUIRING...</translation>
    </message>
    <message>
        <source>Not reachable</source>
        <translation>Not reachable</translation>
    </message>
    <message>
        <source>Unknown</source>
        <translation>Unknown</translation>
    </message>
</context>
<context>
    <name>QObject</name>
    <message>
        <source>regex is invalid: %1</source>
        <translation>regex is invalid: %1</translation>
    </message>
    <message>
        <source>regex patterns that match an empty string are not supported</source>
        <translation>regex patterns that match an empty string are not supported</translation>
    </message>
    <message>
        <source>mode must be a string</source>
        <translation>mode must be a string</translation>
    </message>
    <message>
        <source>mode must be exact or regex</source>
        <translation>mode must be exact or regex</translation>
    </message>
    <message>
        <source>pattern must be a string</source>
        <translation>pattern must be a string</translation>
    </message>
    <message>
        <source>pattern must not be empty</source>
        <translation>pattern must not be empty</translation>
    </message>
    <message>
        <source>replacement must be a string</source>
        <translation>replacement must be a string</translation>
    </message>
    <message>
        <source>case_sensitive must be a boolean</source>
        <translation>case_sensitive must be a boolean</translation>
    </message>
</context>
<context>
    <name>RRLive</name>
    <message>
        <source>request/response</source>
        <translation>request/response</translation>
    </message>
    <message>
        <source>blocked</source>
        <translation>blocked</translation>
    </message>
    <message>
        <source>rule</source>
        <translation>rule</translation>
    </message>
    <message>
        <source>NOTIFICATION</source>
        <translation>NOTIFICATION</translation>
    </message>
    <message>
        <source>You have new alerts!</source>
        <translation>You have new alerts!</translation>
    </message>
</context>
<context>
    <name>Report</name>
    <message>
        <source>Page %1 of %2</source>
        <translation>Page %1 of %2</translation>
    </message>
    <message>
        <source>Evidence number:</source>
        <translation>Evidence number:</translation>
    </message>
    <message>
        <source>Evidence type:</source>
        <translation>Evidence type:</translation>
    </message>
    <message>
        <source>Evidence package filename:</source>
        <translation>Evidence package filename:</translation>
    </message>
    <message>
        <source>Evidence package hash (SHA2_256):</source>
        <translation>Evidence package hash (SHA2_256):</translation>
    </message>
    <message>
        <source>Acquisition Report</source>
        <translation>Acquisition Report</translation>
    </message>
</context>
<context>
    <name>RuleManagerBackend</name>
    <message>
        <source>Rule %1 RedirectToUrl action requires an absolute target URL</source>
        <translation>Rule %1 RedirectToUrl action requires an absolute target URL</translation>
    </message>
    <message>
        <source>Rule %1 TakeScreenshot action has unsupported format %2</source>
        <translation>Rule %1 TakeScreenshot action has unsupported format %2</translation>
    </message>
    <message>
        <source>Rule %1 Log action has unsupported level %2</source>
        <translation>Rule %1 Log action has unsupported level %2</translation>
    </message>
    <message>
        <source>Rule %1 Alert action has unsupported severity %2</source>
        <translation>Rule %1 Alert action has unsupported severity %2</translation>
    </message>
    <message>
        <source>Rule %1 CreateEvent action requires a name</source>
        <translation>Rule %1 CreateEvent action requires a name</translation>
    </message>
    <message>
        <source>Rule %1 CreateEvent action has unsupported severity %2</source>
        <translation>Rule %1 CreateEvent action has unsupported severity %2</translation>
    </message>
    <message>
        <source>Rule %1 %2 action is invalid: %3</source>
        <translation>Rule %1 %2 action is invalid: %3</translation>
    </message>
    <message>
        <source>Rule %1 has invalid action %2 for scope %3 at position %4</source>
        <translation>Rule %1 has invalid action %2 for scope %3 at position %4</translation>
    </message>
    <message>
        <source>Rule %1 action %2 does not support cooldown_seconds</source>
        <translation>Rule %1 action %2 does not support cooldown_seconds</translation>
    </message>
    <message>
        <source>Rule %1 action %2 cooldown_seconds must be a non-negative integer</source>
        <translation>Rule %1 action %2 cooldown_seconds must be a non-negative integer</translation>
    </message>
    <message>
        <source>Rule %1 action %2 is not valid for all condition properties</source>
        <translation>Rule %1 action %2 is not valid for all condition properties</translation>
    </message>
    <message>
        <source>Rule %1 cooldown_seconds must be a non-negative integer</source>
        <translation>Rule %1 cooldown_seconds must be a non-negative integer</translation>
    </message>
    <message>
        <source>Rule %1 conditions must be an object</source>
        <translation>Rule %1 conditions must be an object</translation>
    </message>
    <message>
        <source>Rule %1 has empty id</source>
        <translation>Rule %1 has empty id</translation>
    </message>
    <message>
        <source>Duplicate rule id: %1</source>
        <translation>Duplicate rule id: %1</translation>
    </message>
    <message>
        <source>Rule %1 has invalid scope: %2</source>
        <translation>Rule %1 has invalid scope: %2</translation>
    </message>
    <message>
        <source>Rule %1 has invalid direction %2 for scope %3</source>
        <translation>Rule %1 has invalid direction %2 for scope %3</translation>
    </message>
    <message>
        <source>Rule %1 has no actions</source>
        <translation>Rule %1 has no actions</translation>
    </message>
    <message>
        <source>XAPT Rule Manager - %1</source>
        <translation>XAPT Rule Manager - %1</translation>
    </message>
    <message>
        <source>File does not exist yet. Empty rules file is ready.</source>
        <translation>File does not exist yet. Empty rules file is ready.</translation>
    </message>
    <message>
        <source>Could not open %1: %2</source>
        <translation>Could not open %1: %2</translation>
    </message>
    <message>
        <source>Invalid rules JSON: %1</source>
        <translation>Invalid rules JSON: %1</translation>
    </message>
    <message>
        <source>Invalid rules JSON: root property &apos;rules&apos; must be an array</source>
        <translation>Invalid rules JSON: root property &apos;rules&apos; must be an array</translation>
    </message>
    <message>
        <source>Unsupported rules format version</source>
        <translation>Unsupported rules format version</translation>
    </message>
    <message>
        <source>Loaded %1 rules</source>
        <translation>Loaded %1 rules</translation>
    </message>
    <message>
        <source>Could not create folder %1</source>
        <translation>Could not create folder %1</translation>
    </message>
    <message>
        <source>Could not write %1: %2</source>
        <translation>Could not write %1: %2</translation>
    </message>
    <message>
        <source>Could not write all data to %1: %2</source>
        <translation>Could not write all data to %1: %2</translation>
    </message>
    <message>
        <source>Could not replace %1 safely: %2</source>
        <translation>Could not replace %1 safely: %2</translation>
    </message>
    <message>
        <source>Saved %1 rules to %2</source>
        <translation>Saved %1 rules to %2</translation>
    </message>
    <message>
        <source>Rules file is valid</source>
        <translation>Rules file is valid</translation>
    </message>
    <message>
        <source>New rule</source>
        <translation>New rule</translation>
    </message>
</context>
<context>
    <name>RuleManagerView</name>
    <message>
        <source>Save rules file</source>
        <translation>Save rules file</translation>
    </message>
    <message>
        <source>Save As</source>
        <translation>Save As</translation>
    </message>
    <message>
        <source>Undo</source>
        <translation>Undo</translation>
    </message>
    <message>
        <source>Redo</source>
        <translation>Redo</translation>
    </message>
    <message>
        <source>Cut</source>
        <translation>Cut</translation>
    </message>
    <message>
        <source>Copy</source>
        <translation>Copy</translation>
    </message>
    <message>
        <source>Paste</source>
        <translation>Paste</translation>
    </message>
    <message>
        <source>Delete</source>
        <translation>Delete</translation>
    </message>
    <message>
        <source>Select All</source>
        <translation>Select All</translation>
    </message>
    <message>
        <source>Describe the rule you want to create. I will prepare a validated draft for you to review.</source>
        <translation>Describe the rule you want to create. I will prepare a validated draft for you to review.</translation>
    </message>
    <message>
        <source>Rule Assistant unavailable</source>
        <translation>Rule Assistant unavailable</translation>
    </message>
    <message>
        <source>Conditions JSON Logic</source>
        <translation>Conditions JSON Logic</translation>
    </message>
    <message>
        <source>Mapping JSON</source>
        <translation>Mapping JSON</translation>
    </message>
    <message>
        <source>Event JSON</source>
        <translation>Event JSON</translation>
    </message>
    <message>
        <source>Transform JSON</source>
        <translation>Transform JSON</translation>
    </message>
    <message>
        <source>Rule id is required</source>
        <translation>Rule id is required</translation>
    </message>
    <message>
        <source>Direction %1 is not valid for scope %2</source>
        <translation>Direction %1 is not valid for scope %2</translation>
    </message>
    <message>
        <source>Rule added</source>
        <translation>Rule added</translation>
    </message>
    <message>
        <source>%1 copy</source>
        <translation>%1 copy</translation>
    </message>
    <message>
        <source>Rule</source>
        <translation>Rule</translation>
    </message>
    <message>
        <source>Rule duplicated</source>
        <translation>Rule duplicated</translation>
    </message>
    <message>
        <source>selected rule</source>
        <translation>selected rule</translation>
    </message>
    <message>
        <source>Rule removed</source>
        <translation>Rule removed</translation>
    </message>
    <message>
        <source>Choose a rules file first</source>
        <translation>Choose a rules file first</translation>
    </message>
    <message>
        <source>Empty rules file</source>
        <translation>Empty rules file</translation>
    </message>
    <message>
        <source>Could not save rules</source>
        <translation>Could not save rules</translation>
    </message>
    <message>
        <source>Fix the current rule before adding the generated draft.</source>
        <translation>Fix the current rule before adding the generated draft.</translation>
    </message>
    <message>
        <source>Change scope</source>
        <translation>Change scope</translation>
    </message>
    <message>
        <source>Changing scope will remove all existing conditions for this rule.</source>
        <translation>Changing scope will remove all existing conditions for this rule.</translation>
    </message>
    <message>
        <source>Scope changed and conditions cleared</source>
        <translation>Scope changed and conditions cleared</translation>
    </message>
    <message>
        <source>Scope change cancelled</source>
        <translation>Scope change cancelled</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Confirm removal</source>
        <translation>Confirm removal</translation>
    </message>
    <message>
        <source>Are you sure you want to remove the rule &apos;%1&apos;?</source>
        <translation>Are you sure you want to remove the rule &apos;%1&apos;?</translation>
    </message>
    <message>
        <source>Are you sure you want to remove the %1 action?</source>
        <translation>Are you sure you want to remove the %1 action?</translation>
    </message>
    <message>
        <source>Removal cancelled</source>
        <translation>Removal cancelled</translation>
    </message>
    <message>
        <source>Remove</source>
        <translation>Remove</translation>
    </message>
    <message>
        <source>Save failed</source>
        <translation>Save failed</translation>
    </message>
    <message>
        <source>Rules files (*.json)</source>
        <translation>Rules files (*.json)</translation>
    </message>
    <message>
        <source>All files (*)</source>
        <translation>All files (*)</translation>
    </message>
    <message>
        <source>Load rules file</source>
        <translation>Load rules file</translation>
    </message>
    <message>
        <source>Create rules file</source>
        <translation>Create rules file</translation>
    </message>
    <message>
        <source>Save rules file as</source>
        <translation>Save rules file as</translation>
    </message>
    <message>
        <source>Minimize window</source>
        <translation>Minimize window</translation>
    </message>
    <message>
        <source>Close Rule Manager</source>
        <translation>Close Rule Manager</translation>
    </message>
    <message>
        <source>Rule Assistant</source>
        <translation>Rule Assistant</translation>
    </message>
    <message>
        <source>New rules file</source>
        <translation>New rules file</translation>
    </message>
    <message>
        <source>Rules</source>
        <translation>Rules</translation>
    </message>
    <message>
        <source>rule</source>
        <translation>rule</translation>
    </message>
    <message>
        <source>Add</source>
        <translation>Add</translation>
    </message>
    <message>
        <source>Duplicate</source>
        <translation>Duplicate</translation>
    </message>
    <message>
        <source>Rules file</source>
        <translation>Rules file</translation>
    </message>
    <message>
        <source>Validate</source>
        <translation>Validate</translation>
    </message>
    <message>
        <source>ID</source>
        <translation>ID</translation>
    </message>
    <message>
        <source>Name</source>
        <translation>Name</translation>
    </message>
    <message>
        <source>Enabled</source>
        <translation>Enabled</translation>
    </message>
    <message>
        <source>Priority</source>
        <translation>Priority</translation>
    </message>
    <message>
        <source>Scope</source>
        <translation>Scope</translation>
    </message>
    <message>
        <source>Direction</source>
        <translation>Direction</translation>
    </message>
    <message>
        <source>Domain</source>
        <translation>Domain</translation>
    </message>
    <message>
        <source>URL</source>
        <translation>URL</translation>
    </message>
    <message>
        <source>Conditions</source>
        <translation>Conditions</translation>
    </message>
    <message>
        <source>Advanced conditions</source>
        <translation>Advanced conditions</translation>
    </message>
    <message>
        <source>No conditions</source>
        <translation>No conditions</translation>
    </message>
    <message>
        <source>comma-separated values</source>
        <translation>comma-separated values</translation>
    </message>
    <message>
        <source>regex pattern</source>
        <translation>regex pattern</translation>
    </message>
    <message>
        <source>number</source>
        <translation>number</translation>
    </message>
    <message>
        <source>value</source>
        <translation>value</translation>
    </message>
    <message>
        <source>no value</source>
        <translation>no value</translation>
    </message>
    <message>
        <source>No conditions: this rule matches every event in the selected scope, domain, and URL.</source>
        <translation>No conditions: this rule matches every event in the selected scope, domain, and URL.</translation>
    </message>
    <message>
        <source>Actions</source>
        <translation>Actions</translation>
    </message>
    <message>
        <source>Up</source>
        <translation>Up</translation>
    </message>
    <message>
        <source>Down</source>
        <translation>Down</translation>
    </message>
    <message>
        <source>Action Properties</source>
        <translation>Action Properties</translation>
    </message>
    <message>
        <source>No action selected</source>
        <translation>No action selected</translation>
    </message>
    <message>
        <source>No options for this action</source>
        <translation>No options for this action</translation>
    </message>
    <message>
        <source>Folder</source>
        <translation>Folder</translation>
    </message>
    <message>
        <source>Refresh</source>
        <translation>Refresh</translation>
    </message>
    <message>
        <source>Close Rule Assistant</source>
        <translation>Close Rule Assistant</translation>
    </message>
    <message>
        <source>Valid rule drafts: %1</source>
        <translation>Valid rule drafts: %1</translation>
    </message>
    <message>
        <source>Add rule</source>
        <translation>Add rule</translation>
    </message>
    <message>
        <source>Add rules</source>
        <translation>Add rules</translation>
    </message>
    <message>
        <source>Describe a rule...</source>
        <translation>Describe a rule...</translation>
    </message>
    <message>
        <source>Send</source>
        <translation>Send</translation>
    </message>
    <message>
        <source>Cooldown (seconds)</source>
        <translation>Cooldown (seconds)</translation>
    </message>
    <message>
        <source>Match mode</source>
        <translation>Match mode</translation>
    </message>
    <message>
        <source>Pattern</source>
        <translation>Pattern</translation>
    </message>
    <message>
        <source>text or regular expression</source>
        <translation>text or regular expression</translation>
    </message>
    <message>
        <source>Replacement</source>
        <translation>Replacement</translation>
    </message>
    <message>
        <source>replacement text (may be empty)</source>
        <translation>replacement text (may be empty)</translation>
    </message>
    <message>
        <source>Case sensitive</source>
        <translation>Case sensitive</translation>
    </message>
    <message>
        <source>Reason</source>
        <translation>Reason</translation>
    </message>
    <message>
        <source>why this was blocked</source>
        <translation>why this was blocked</translation>
    </message>
    <message>
        <source>User message</source>
        <translation>User message</translation>
    </message>
    <message>
        <source>optional message</source>
        <translation>optional message</translation>
    </message>
    <message>
        <source>Level</source>
        <translation>Level</translation>
    </message>
    <message>
        <source>Message</source>
        <translation>Message</translation>
    </message>
    <message>
        <source>optional log message</source>
        <translation>optional log message</translation>
    </message>
    <message>
        <source>Include context</source>
        <translation>Include context</translation>
    </message>
    <message>
        <source>Format</source>
        <translation>Format</translation>
    </message>
    <message>
        <source>Severity</source>
        <translation>Severity</translation>
    </message>
    <message>
        <source>optional alert message</source>
        <translation>optional alert message</translation>
    </message>
    <message>
        <source>Description</source>
        <translation>Description</translation>
    </message>
    <message>
        <source>human-readable event text</source>
        <translation>human-readable event text</translation>
    </message>
    <message>
        <source>Target URL</source>
        <translation>Target URL</translation>
    </message>
    <message>
        <source>Preserve query</source>
        <translation>Preserve query</translation>
    </message>
    <message>
        <source>Actions removed because they are not valid for the current condition property: %1</source>
        <translation>Actions removed because they are not valid for the current condition property: %1</translation>
    </message>
    <message>
        <source>Action %1 is not valid for the current %2 condition property</source>
        <translation>Action %1 is not valid for the current %2 condition property</translation>
    </message>
    <message>
        <source>Action %1 needs %2</source>
        <translation>Action %1 needs %2</translation>
    </message>
    <message>
        <source>Action</source>
        <translation>Action</translation>
    </message>
    <message>
        <source>selected action</source>
        <translation>selected action</translation>
    </message>
    <message>
        <source>Rule draft is ready.</source>
        <translation>Rule draft is ready.</translation>
    </message>
    <message>
        <source>I could not understand that as a supported XAPT rule. No changes were made. Try, for example:</source>
        <translation>I could not understand that as a supported XAPT rule. No changes were made. Try, for example:</translation>
    </message>
    <message>
        <source>%1 needs a condition value.</source>
        <translation>%1 needs a condition value.</translation>
    </message>
    <message>
        <source>%1 needs at least one comma-separated value.</source>
        <translation>%1 needs at least one comma-separated value.</translation>
    </message>
    <message>
        <source>%1 needs a numeric value.</source>
        <translation>%1 needs a numeric value.</translation>
    </message>
    <message>
        <source>%1 is not valid for %2.</source>
        <translation>%1 is not valid for %2.</translation>
    </message>
    <message>
        <source>%1 is not supported by %2.</source>
        <translation>%1 is not supported by %2.</translation>
    </message>
    <message>
        <source>The model returned an invalid rule draft.</source>
        <translation>The model returned an invalid rule draft.</translation>
    </message>
    <message>
        <source>%1 needs %2.</source>
        <translation>%1 needs %2.</translation>
    </message>
    <message>
        <source>%1 has an invalid %2.</source>
        <translation>%1 has an invalid %2.</translation>
    </message>
    <message>
        <source>%1 does not support %2.</source>
        <translation>%1 does not support %2.</translation>
    </message>
    <message>
        <source>The generated rule has no actions.</source>
        <translation>The generated rule has no actions.</translation>
    </message>
    <message>
        <source>%1 is not valid for the selected %2 conditions.</source>
        <translation>%1 is not valid for the selected %2 conditions.</translation>
    </message>
    <message>
        <source>The model generated %1 more than once.</source>
        <translation>The model generated %1 more than once.</translation>
    </message>
    <message>
        <source>Generated rule</source>
        <translation>Generated rule</translation>
    </message>
    <message>
        <source>Unsupported scope: %1</source>
        <translation>Unsupported scope: %1</translation>
    </message>
    <message>
        <source>I could not use that draft: %1</source>
        <translation>I could not use that draft: %1</translation>
    </message>
    <message>
        <source>The generated draft failed validation: %1</source>
        <translation>The generated draft failed validation: %1</translation>
    </message>
    <message>
        <source>The generated draft could not be added: %1</source>
        <translation>The generated draft could not be added: %1</translation>
    </message>
    <message>
        <source>Rules added to the current file: %1</source>
        <translation>Rules added to the current file: %1</translation>
    </message>
    <message>
        <source>Generated rules added: %1</source>
        <translation>Generated rules added: %1</translation>
    </message>
    <message>
        <source>Condition %1 has no value</source>
        <translation>Condition %1 has no value</translation>
    </message>
    <message>
        <source>Condition %1 needs at least one comma-separated value</source>
        <translation>Condition %1 needs at least one comma-separated value</translation>
    </message>
    <message>
        <source>Condition %1 value must be numeric</source>
        <translation>Condition %1 value must be numeric</translation>
    </message>
    <message>
        <source>Condition %1 value is not valid for %2</source>
        <translation>Condition %1 value is not valid for %2</translation>
    </message>
    <message>
        <source>All (AND)</source>
        <translation>All (AND)</translation>
    </message>
    <message>
        <source>Any (OR)</source>
        <translation>Any (OR)</translation>
    </message>
    <message>
        <source>Equals</source>
        <translation>Equals</translation>
    </message>
    <message>
        <source>Not equals</source>
        <translation>Not equals</translation>
    </message>
    <message>
        <source>Contains</source>
        <translation>Contains</translation>
    </message>
    <message>
        <source>Does not contain</source>
        <translation>Does not contain</translation>
    </message>
    <message>
        <source>Starts with</source>
        <translation>Starts with</translation>
    </message>
    <message>
        <source>Ends with</source>
        <translation>Ends with</translation>
    </message>
    <message>
        <source>Regex</source>
        <translation>Regex</translation>
    </message>
    <message>
        <source>Is true</source>
        <translation>Is true</translation>
    </message>
    <message>
        <source>Is false</source>
        <translation>Is false</translation>
    </message>
    <message>
        <source>Greater than</source>
        <translation>Greater than</translation>
    </message>
    <message>
        <source>Greater or equal</source>
        <translation>Greater or equal</translation>
    </message>
    <message>
        <source>Less than</source>
        <translation>Less than</translation>
    </message>
    <message>
        <source>Less or equal</source>
        <translation>Less or equal</translation>
    </message>
    <message>
        <source>In</source>
        <translation>In</translation>
    </message>
    <message>
        <source>Not in</source>
        <translation>Not in</translation>
    </message>
    <message>
        <source>%1 must be a JSON array</source>
        <translation>%1 must be a JSON array</translation>
    </message>
    <message>
        <source>%1 must be a JSON object</source>
        <translation>%1 must be a JSON object</translation>
    </message>
</context>
<context>
    <name>SecurityTools</name>
    <message>
        <source>Selected text is not valid Base64.</source>
        <translation>Selected text is not valid Base64.</translation>
    </message>
    <message>
        <source>Selected text is not valid canonical Base64.</source>
        <translation>Selected text is not valid canonical Base64.</translation>
    </message>
    <message>
        <source>Decoded Base64 data is not valid UTF-8 text.</source>
        <translation>Decoded Base64 data is not valid UTF-8 text.</translation>
    </message>
    <message>
        <source>URL-encoded text contains an incomplete percent escape.</source>
        <translation>URL-encoded text contains an incomplete percent escape.</translation>
    </message>
    <message>
        <source>URL-encoded text contains an invalid percent escape.</source>
        <translation>URL-encoded text contains an invalid percent escape.</translation>
    </message>
    <message>
        <source>URL-decoded data is not valid UTF-8 text.</source>
        <translation>URL-decoded data is not valid UTF-8 text.</translation>
    </message>
    <message>
        <source>Selected text contains a non-hexadecimal character.</source>
        <translation>Selected text contains a non-hexadecimal character.</translation>
    </message>
    <message>
        <source>Hexadecimal text must contain an even number of digits.</source>
        <translation>Hexadecimal text must contain an even number of digits.</translation>
    </message>
    <message>
        <source>Decoded hexadecimal data is not valid UTF-8 text.</source>
        <translation>Decoded hexadecimal data is not valid UTF-8 text.</translation>
    </message>
    <message>
        <source>Unsupported decode or encode operation.</source>
        <translation>Unsupported decode or encode operation.</translation>
    </message>
    <message>
        <source>Unsupported text transformation.</source>
        <translation>Unsupported text transformation.</translation>
    </message>
    <message>
        <source>Unsupported hash algorithm.</source>
        <translation>Unsupported hash algorithm.</translation>
    </message>
    <message>
        <source>Choose a local CSV file.</source>
        <translation>Choose a local CSV file.</translation>
    </message>
    <message>
        <source>Selected text is too large</source>
        <translation>Selected text is too large</translation>
    </message>
    <message>
        <source>DNS lookup failed: %1</source>
        <translation>DNS lookup failed: %1</translation>
    </message>
    <message>
        <source>No reverse DNS name was found for %1.</source>
        <translation>No reverse DNS name was found for %1.</translation>
    </message>
    <message>
        <source>IP address: %1

Host name: %2</source>
        <translation>IP address: %1

Host name: %2</translation>
    </message>
</context>
<context>
    <name>SystemVars</name>
    <message>
        <source>Domain %1 not found!</source>
        <translation>Domain %1 not found!</translation>
    </message>
    <message>
        <source>Domain %1 not found, please check internet connection! (error: %2)</source>
        <translation>Domain %1 not found, please check internet connection! (error: %2)</translation>
    </message>
    <message>
        <source>Domain %1 sent an invalid configuration document! (error: %2)</source>
        <translation>Domain %1 sent an invalid configuration document! (error: %2)</translation>
    </message>
    <message>
        <source>%1 hours and %2 minutes and %3 seconds</source>
        <translation>%1 hours and %2 minutes and %3 seconds</translation>
    </message>
</context>
<context>
    <name>TimestampAuthority</name>
    <message>
        <source>Not an http or https address</source>
        <translation>Not an http or https address</translation>
    </message>
    <message>
        <source>File not found</source>
        <translation>File not found</translation>
    </message>
    <message>
        <source>not time-stamped: %1</source>
        <translation>not time-stamped: %1</translation>
    </message>
    <message>
        <source>not time-stamped: no authority configured</source>
        <translation>not time-stamped: no authority configured</translation>
    </message>
</context>
<context>
    <name>WorkspaceBase</name>
    <message>
        <source>Ungrouped</source>
        <translation>Ungrouped</translation>
    </message>
</context>
</TS>
