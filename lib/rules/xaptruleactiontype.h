#pragma once

// What a matched rule asks its host to do. The numbers are fixed.
enum class XAPTRuleActionType : int {
    Unknown = 0,
    Block = 1,
    Log = 2,
    TakeScreenshot = 3,
    Alert = 4,
    CreateEvent = 5,
    RedirectToUrl = 6,
    TranslateBeforeUpload = 7,
    TranslateOnReceive = 8
};
