<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de">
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
