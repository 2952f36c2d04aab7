<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh">
<context>
    <name>About</name>
    <message>
        <source>Sablonet Viewer</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Sablonet</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Version</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Operating System:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>IP Address:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Screen Resolution:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Actual Time:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>HostID:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Logs folder</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Enable Debug Mode</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Close</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>AcquisitionContextMenu</name>
    <message>
        <source>Verify integrity</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Delete</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Download</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>View</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>AcquisitionDetail</name>
    <message>
        <source>System</source>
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
        <source>Accept all</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Reject all</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Disabled</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Enabled</source>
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
        <source>Investigator:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Exit Country:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>TOR:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Started at:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Completed at:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>User Agent:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>DNS Over HTTPS:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Mobile Device:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Mail Type:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Mail Server:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Mail User:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Video Recording:</source>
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
        <source>Save each Evidence Report Online:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Realtime Evidence Timestamp:</source>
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
        <source>Automatic Cookie Consent:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Secure download:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Content Language</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Description:</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>AcquisitionDetailsButtons</name>
    <message>
        <source>Delete</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Download</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>View</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Verify integrity</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>AcquisitionForm</name>
    <message>
        <source>ATTENTION</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>1) All the traffic made by your host will be recorded. It is recommended to make sure all other applications are closed before launching the acquisition, or as a best practice use Sabolnet inside a Virtual Machine.

</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>2) You selected to acquire the network traffic dump of the entire acquisition session.
</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>If you are planning to acquire web evidence on a website behind authentication, please keep in mind that your access credentials will be stored inside the Network Traffic Dump PCAP file.

</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Click &quot;OK&quot; if you want to proceed with the acquisition.
</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Click &quot;Cancel&quot; if you still need time to change the credentials before starting the acquisition.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Multiple monitors with different scaling factors detected.
</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>On some systems, this may cause occasional video glitches.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>NEW ACQUISITION</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Acquisiton ID</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>type in Acquisiton ID</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Browser user agent</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Content Language</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>DoH Settings</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Checking Proxy...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Proxy Connection Failed</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>CANCEL</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>START NEW ACQUISITION</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Enter a password for Secure Download before starting the acquisition.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Core options:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Video Recording</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Records the full on-screen session as video to document user actions and visual evidence.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Network Traffic</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Captures all network communications generated during the session for forensic analysis.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Network traffic capture disable due to Wireshark not installed.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Application Network Acquisition (HAR)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Creates a HAR file from HTTP(S) traffic observed by the Sablonet browser, including available headers and complete browser-observed request and response bodies.

Bodies are stored progressively in the acquisition database without a configured size limit.

Network, storage, or system failures are reported explicitly as incomplete capture.

This is application-layer capture, not full packet capture.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Chromium Network Audit (NetLog)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Includes sensitive network data, cookies and authentication information.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Evidence options:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Realtime Evidence Timestamp</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Controls timestamping of individual evidence items during the acquisition. When disabled, both FreeTSA and blockchain timestamping are skipped for evidence; the acquisition itself is still timestamped when it is finalized.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Save Evidence Report Online</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>When enabled each Evidence Report generated during the acquisition will be saved online and will be retrievable by anyone having the URL or QRcode that are printed in the report.
The Evidence Report includes the Evidence Owner As selected in your online user profile.
This option is not revertible since it would break the integrity of the chain of custody and the Fingerprint won’t match anymore.
Once the Evidence report is created it can’t be changed anymore without invalidating the integrity of the entire evidence</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Secure download</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Applies only to manual downloads (Download evidence). Video and files downloaded automatically as part of other evidence are not affected. Saves the file in a password-protected 7z archive with hidden file names. The password is included in the evidence report.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Secure download password</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Hide password</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Show password</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Domain &amp; System Artifacts collection:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Automatic Tests</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Runs predefined time and geo related tests automatically before the acquisition.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Fetch WHOIS Data</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Collects WHOIS registration information for domains involved in the evidence.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Save System Info</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Records system details such as OS, browser, hardware, and environment configuration.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Save Certificates</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Captures SSL/TLS certificates used by visited websites to support authenticity verification.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Browser &amp; Web Artifacts</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Advanced Resources Collection</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Performs an extended capture, including embedded resources, scripts, and linked content.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Advanced Cookies Collection</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Captures a complete browser cookie timeline and stores full cookie metadata as acquisition evidence.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Automatic Cookie Consent</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Reject all</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Accept all</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No proxy</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Proxy</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Use All</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>TOR Proxy</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>AcquisitionFormIdentity</name>
    <message>
        <source>Investigator</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>type in Investigator</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Acquisition Name</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>type in Acquisition Name</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Description</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>type in Comment</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>AcquisitionOptionsFrame</name>
    <message>
        <source>Acquisition options:</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>AcquisitionTable</name>
    <message>
        <source>Size</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>ID</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>AcquisitionToolbar</name>
    <message>
        <source>New Web
Acquisition</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Live Mobile
Acquisition</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Screen Acquisition</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>New Mail
Acquisition</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>AcquisitionWarnings</name>
    <message>
        <source>OK</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>AppSettings</name>
    <message>
        <source>SETTINGS</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>CLOSE</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>General</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Report</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Expander</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Proxy</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Example: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Data Folder</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Open</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Change</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Select Language</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Restart required</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Display time zone</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Ask for evidence comments</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Video Downloader Module</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Current: %1  Latest: %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Update</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Updating...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Checking...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>⚠️ Important Notice: The use of this tool is entirely under your responsibility. The developers and distributors of this software do not encourage, support, or assume any liability for actions that violate applicable laws, copyright regulations, or the Terms of Service of any website. By continuing, you confirm that you will use this feature only for lawful and authorized purposes, such as downloading media that you own or that is publicly and freely available for download.</source>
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
        <source>Stop</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Enter Url Here</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Goto URL</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>RUN</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Accept</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Paste</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Custom Report Image</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Custom Report Title</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Custom Report Subtitle</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Open File</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Image files (*.jpg *.png)</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>Batch</name>
    <message>
        <source>BATCH PROCESSING</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>CANCEL</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Taking Acquisition</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>BlockChainItem</name>
    <message>
        <source>BlockChain Transaction ID:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Submitted Hash:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Copy</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>View</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>CaseClosure</name>
    <message>
        <source>CLOSE THE CASE</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Internal Case ID</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>type in Internal Case ID</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Internal Case Name</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>type in Internal Case Name</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Password</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>type in Password</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Save Report Online</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>When enabled generated Report will be saved online and will be retrievable by anyone having the URL or QRcode that are printed in the report.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Add Viewer</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>CANCEL</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>CaseContextMenu</name>
    <message>
        <source>Edit</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Add files</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Close</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Download</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Open</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Delete</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>CaseDetail</name>
    <message>
        <source>External Case Details</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Internal Case Details</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>ID:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Name:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Case Package</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>MB</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Description</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Bulk</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Attached Files</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>File Name:</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>CaseDetailsButtons</name>
    <message>
        <source>Edit</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Add files</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Close</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Download</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Open</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Delete</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>CaseFileBlockchain</name>
    <message>
        <source>Blockchain timestamp</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Blockchain timestamp disabled</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Not timestamped</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Blockchain receipt does not match this file</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Blockchain timestamp unavailable</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Submitted Hash (Summary SHA-256):</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Blockchain</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Transaction ID</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>CaseFileTimestampDialog</name>
    <message>
        <source>Could not load blockchain viewer.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>CaseFilesPanel</name>
    <message>
        <source>ADD FILES</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No files added.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Timestamp info</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The file could not be imported.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The file archive could not be shown in its folder.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The case file could not be removed.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Unavailable</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source> bytes</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Click to sort ascending</source>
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
        <source>Warning: All files added here are saved in the case and will be accessible to anyone who receives the exported case.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Read-only. Open shows the file archive in its folder.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>File changes are saved immediately.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>FILE</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>COMMENT</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>SIZE</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>ADDED</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Show file archive in folder</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Delete file</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No files added yet. Drop files here or choose ADD FILES.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>CANCEL</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Add case files</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>ADD CASE FILE</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Comment</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Optional comment</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>IMPORT</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>DELETE CASE FILE</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Permanently delete the case copy of &quot;%1&quot;? The original source file is not affected.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>DELETE</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>CaseForm</name>
    <message>
        <source>ATTENTION</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Please enter batch URL`s!</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>EDIT CASE</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>NEW CASE CREATION</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>GENERAL</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>FILES</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Internal Information:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Internal Case ID</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>type in Internal Case ID</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Internal Case Name</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>type in Internal Case Name</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Case Owner</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>type in Case Owner</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Description</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>type in Comment</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>External Information:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>External Case ID</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>type in External Case ID</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>External Case Name</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>type in External Case Name</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Advanced</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Bulk Pageshot Acquisition</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Dump Images</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Download Video</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>You need to set YT-DLP path in settings</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>CONTINUE</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>type in URL`s</source>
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
    <message>
        <source>CREATE NEW CASE</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>CaseImportForm</name>
    <message>
        <source>PASSWORD NEEDED</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Password</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>type in Password</source>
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
    <name>CaseManager</name>
    <message>
        <source>Verify case and acquisitions</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Verify all acquisitions</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Preparing Acquisition Review</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>CASES LIST</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>ACQUISITIONS CONTAINED IN THE SELECTED CASE</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>EVIDENCE CONTAINED IN THE SELECTED ACQUISITION</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Email Evidences Collected:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>CASE DETAILS</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>ACQUISITION DETAILS</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>EVIDENCE DETAILS</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Taking Acquisition</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>CONFIRMATION</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>OK</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Do You want to delete selected case?</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Do You want to delete selected acquisition?</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Download</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Close</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>CaseTable</name>
    <message>
        <source>Status</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>CaseToolbar</name>
    <message>
        <source>New
Case</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Import
Case</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>Confirmation</name>
    <message>
        <source>OK</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>Confirmation2</name>
    <message>
        <source>CONFIRMATION</source>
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
    <name>ConfirmationWeb</name>
    <message>
        <source>CLOSE</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>ControlWelcome</name>
    <message>
        <source>Case
Manager</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>About</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Settings</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Support</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Close</source>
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
        <source>Unable to load preview. Select the evidence again to retry.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>DetailPackage</name>
    <message>
        <source>Package File Name:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>SHA2_256 File Hash:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Summary File Name:</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>DoH</name>
    <message>
        <source>ATTENTION</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>DoH setting error, please check Your servers!</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>DNS over HTTPS</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>System</source>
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
        <source>CANCEL</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>OK</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>This build&apos;s web engine cannot apply DNS over HTTPS: names resolve as in the System mode; the chain of custody records the requested mode as not applied.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>type in DNS Servers</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>EditProxy</name>
    <message>
        <source>ATTENTION</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>This name already exists. Please enter a non-existing name.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>ADD NEW PROXY</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>MODIFY PROXY</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Name:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Proxy Name</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Proxy IP:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Proxy IP</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Proxy Port</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Proxy Username</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Proxy Password</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Proxy Type</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Public IP</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Exit Country</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Test Connection</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Checking...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Connection Failed</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Connection Passed</source>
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
    <name>EvidenceDetail</name>
    <message>
        <source>Evidence ID:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Evidence Type:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Evidence Url:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Copy</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Investigator:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Comment:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Exit Country/IP:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Started at:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Completed at:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Evidence Snapshot:</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>IntegrityDialog</name>
    <message>
        <source>Cancelled</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Verified</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Altered</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Incomplete</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Verification could not start. Close any active acquisition or review and try again.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Pending</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Not checked</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Files checked: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Integrity verification</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Archive password (if required)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Acquisition %1 of %2: %3</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Preparing verification: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Acquisitions checked: %1 of %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Details</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Verify</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>IntegrityVerifier</name>
    <message>
        <source>Temporary verification files could not be deleted: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The integrity status could not be saved. The result is available for this session only.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Missing or invalid file</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>File size mismatch (recorded / actual)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Hash mismatch (recorded / actual)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Original hash unavailable</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Hash list unavailable</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Invalid hash list</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>File not recorded in the hash list</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Unsafe or duplicate archive entry</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>A valid archive password is required</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Not enough temporary disk space</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cannot create temporary verification files</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>File could not be read</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>File changed during verification</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Verification cancelled</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Archive could not be extracted</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Additional issues: %1</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>MailAcquisitionForm</name>
    <message>
        <source>ATTENTION</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Please enter mail server!</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Please enter mail user!</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Please enter mail password!</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Please enter mail port!</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Connection Failed</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Connection Successful</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>ERROR</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>NEW MAIL ACQUISITION (BETA)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Acquisition ID</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>type in Acquisition ID</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Type</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Server</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>type in server</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Port</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>User Name</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>type in user name</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Password</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>type in password</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>CHECK</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>CANCEL</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>START NEW ACQUISITION</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>MobileAcquisitionForm</name>
    <message>
        <source>Video Recording</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Save each Evidence Report Online</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>When enabled each Evidence Report generated during the acquisition will be saved online and will be retrievable by anyone having the URL or QRcode that are printed in the report.
The Evidence Report includes the Evidence Owner As selected in your online user profile.
This option is not revertible since it would break the integrity of the chain of custody and the Fingerprint won’t match anymore.
Once the Evidence report is created it can’t be changed anymore without invalidating the integrity of the entire evidence</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Realtime Evidence Timestamp</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Controls timestamping of individual evidence items during the acquisition. When disabled, both FreeTSA and blockchain timestamping are skipped for evidence; the acquisition itself is still timestamped when it is finalized.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>ACQUISITION COULD NOT START</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>ATTENTION</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Please select device!</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The selected window is unavailable. Select another application.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>NEW SCREEN ACQUISITION</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>NEW ANDROID MOBILE LIVE ACQUISITION (BETA)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Acquisiton ID</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>type in Acquisiton ID</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Record</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Entire screen</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Screen region</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Application window</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Change region</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Select region</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Capture source</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Compatible mobile device</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Refresh</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Quick Steps to Connect Android to PC via USB:
1. Enable Developer Mode:
• Go to Settings → About Phone → Build Number → Tap 7 times.
• Enter password if prompted.
2. Enable USB Debugging:
• Go back to Settings → System → Developer Options → Toggle USB Debugging on.
3. Connect Phone to PC:
• Use a USB cable.
• Tap Allow on your phone’s USB debugging prompt.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>CANCEL</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>START NEW ACQUISITION</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Select the screen region to record before starting the acquisition.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Select the application window to record before starting the acquisition.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>OsintEditor</name>
    <message>
        <source>Are You sure?</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Domain</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>ADD NEW</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>DELETE</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Domain Name</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Enter Domain Here</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>HTML Tag Name</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Enter HTML Tag Here</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Regex</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Enter Regex here one per line</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Save the Domain</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>Proxy</name>
    <message>
        <source>External Proxy Settings:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Enabled</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Proxy IP:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Proxy IP</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Proxy Port</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>type in Proxy Port</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Proxy User Name</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>type in Proxy User Name</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Proxy Password</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>type in Proxy Password</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Proxy Type</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Test Connection</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Checking...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Connection Failed</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Connection Passed</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>CANCEL</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>USE THIS PROXY</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>ProxyManager</name>
    <message>
        <source>ATTENTION</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Do You want to delete selected proxy?</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Proxies</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Add</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Add a new proxy to the list</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Edit selected proxy</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Deletes selected proxy from the list</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>QuillonController</name>
    <message>
        <source>Checking...</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>QuillonTextField</name>
    <message>
        <source>Cut</source>
        <translation>剪切</translation>
    </message>
    <message>
        <source>Copy</source>
        <translation>复制</translation>
    </message>
    <message>
        <source>Paste</source>
        <translation>粘贴</translation>
    </message>
    <message>
        <source>Select All</source>
        <translation>全选</translation>
    </message>
    <message>
        <source>Please enter </source>
        <translation>请输入 </translation>
    </message>
</context>
<context>
    <name>ReportCustomization</name>
    <message>
        <source>Could not create the report preview.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The selected image could not be loaded.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Acquisition</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Evidence</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Refresh Preview</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Save Preview</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Open Preview</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The PDF preview could not be loaded.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>Spinner</name>
    <message>
        <source>Processing</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Closing review window...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Close review window</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>SupportOptions</name>
    <message>
        <source>Open Support Ticket</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Report Bug</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Request new Feature</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Support
Ticket</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>New
Feature
Request</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Report
a Bug</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>Welcome</name>
    <message>
        <source>Preparing Acquisition Review</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Review required before use</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>SABLONET CLOUD</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>SABLONET</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source> - Ver. </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>PLEASE WAIT</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Please finish or cancel the case file operation before closing Sablonet.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Import Successful</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Case Successfully Imported</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>This acquisition may contain unexpected issues (e.g., playback or capture anomalies). Please review the acquisition outputs before using them externally or presenting them to a judge.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Closing Case</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Close Sablonet</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>User Name:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>SYSTEM TIME:</source>
        <translation type="unfinished"></translation>
    </message>
</context>
</TS>
