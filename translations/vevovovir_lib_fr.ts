<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="fr">
<context>
    <name>YtDlpUpdater</name>
    <message>
        <source>Preparing yt-dlp...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>yt-dlp path is not a file: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>yt-dlp not found: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Checking yt-dlp...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Updating yt-dlp...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Failed to read current version: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Failed to fetch latest version: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Invalid response while fetching latest version</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Update available</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Already up to date</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Update failed: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Update finished</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Updating yt-dlp and Deno...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Checking yt-dlp and Deno...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>yt-dlp and Deno are ready. New downloads will use this version.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Online services are off: the latest version is not looked up</source>
        <translation type="unfinished"></translation>
    </message>
</context>
</TS>
