<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ar">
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
        <translation>قص</translation>
    </message>
    <message>
        <source>Copy</source>
        <translation>نسخ</translation>
    </message>
    <message>
        <source>Paste</source>
        <translation>لصق</translation>
    </message>
    <message>
        <source>Select All</source>
        <translation>تحديد الكل</translation>
    </message>
    <message>
        <source>Please enter </source>
        <translation>يرجى إدخال </translation>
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
</TS>
