<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="hi">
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
    <name>QuillonTextField</name>
    <message>
        <source>Cut</source>
        <translation>काटें</translation>
    </message>
    <message>
        <source>Copy</source>
        <translation>कॉपी करें</translation>
    </message>
    <message>
        <source>Paste</source>
        <translation>चिपकाएँ</translation>
    </message>
    <message>
        <source>Select All</source>
        <translation>सभी चुनें</translation>
    </message>
    <message>
        <source>Please enter </source>
        <translation>कृपया दर्ज करें </translation>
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
    <name>TextArea</name>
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
        <source>Select All</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>Welcome</name>
    <message>
        <source>Sablonet %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Case package password</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Acquisition password</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Evidence password</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Preparing Acquisition Review</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Version %1 (%2)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Data folder: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Review</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>New Case</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cases</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Acquisitions</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Evidence</source>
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
    <message>
        <source>Review required before use</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Acquisition %1 of case %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Review Now</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Review Later</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Next acquisition in %1 s</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Taking Acquisition</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Name</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>External ID</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Description</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>AcquisitionTable</name>
    <message>
        <source>Size</source>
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
    <name>QuillonController</name>
    <message>
        <source>Checking...</source>
        <translation type="unfinished"></translation>
    </message>
</context>
</TS>
