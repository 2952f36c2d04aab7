#pragma once

#include "norvalib_global.h"

#include <QObject>

// The enumerations shared by every deliverable. Wherever a value becomes text
// (database rows, telemetry, logs) it is its key name as declared here, taken
// from the meta-object, so the declaration order and spelling are part of the
// stored format.
class NORVALIB_EXPORT Enums : public QObject
{
    Q_OBJECT

public:
    Enums();

    enum ContentTypes : int { HTML = 0, Text = 1, RegexHTML = 2, RegexText = 3, Script = 4, Meta = 5, Unknown = -1 };
    Q_ENUM(ContentTypes)

    enum BookmarkletTypes : int { JavaScript = 0, Python = 1 };
    Q_ENUM(BookmarkletTypes)

    enum class MSHTMLRequestTypes : int { Start = 0, End = 1, None = 2, Stub = 3 };
    Q_ENUM(MSHTMLRequestTypes)

    enum class SideTypes : int { NoSide = 0, Left = 1, Right = 2 };
    Q_ENUM(SideTypes)

    enum class AppTypes : int { TrelkBrowser = 0, Quillon = 1, Sablonet = 2 };
    Q_ENUM(AppTypes)

    enum class RegexTypes : int { Common = 0, Comments = 1, Base64 = 2 };
    Q_ENUM(RegexTypes)

    enum class TelemetryActionTypes : int {
        Start = 0,
        Close = 1,
        Login = 2,
        Logout = 3,
        AppCrash = 5,
        TabCrash = 6,
        NewTimestamp = 7,
        NewCase = 8,
        NewAcquisition = 9,
        NewEvidence = 10
    };
    Q_ENUM(TelemetryActionTypes)

    // "Enviromental" is spelt so: it is the stored text of chain-of-custody rows.
    enum class EventType : int {
        System = 0,
        User = 1,
        Timestamp = 2,
        Enviromental = 3,
        Exception = 4,
        Browser = 5,
        Hash = 6
    };
    Q_ENUM(EventType)

    // Regionshot is declared out of numeric order; the meta-object keeps this order.
    enum class EvidenceType : int {
        UA = -2,
        Unknown = -1,
        Screenshot = 0,
        Regionshot = 19,
        Pageshot = 1,
        PageSource = 2,
        Log = 3,
        Report = 4,
        Summary = 5,
        Hash = 6,
        Archive = 7,
        Video = 8,
        FileDownload = 9,
        AutoScrollPageSource = 10,
        AutoScrollPageshot = 11,
        AutoScrollPageSourcePageshot = 12,
        DivAutoScrollPageSource = 13,
        DivAutoScrollPageshot = 14,
        DivAutoScrollPageSourcePageshot = 15,
        WhoIs = 16,
        Robots = 17,
        Sitemap = 18,
        FileDownloadAsPartOfEvidence = 20,
        Mail = 21
    };
    Q_ENUM(EvidenceType)

    enum class DataType : int { String = 0, Bool = 1, Number = 2, Image = 3, DateTime = 4, Time = 5 };
    Q_ENUM(DataType)
};
