#pragma once

// The kind of browser activity that a rule watches. The numbers are part of the
// rules' contract with their hosts: never renumber.
enum class XAPTRuleScope : int {
    Unknown = 0,
    PageContext = 1,
    PageLoad = 2,
    Navigation = 3,
    Click = 4,
    FormSubmit = 5,
    Request = 6,
    Response = 7,
    RequestHeader = 8,
    ResponseHeader = 9,
    RequestBody = 10,
    ResponseBody = 11,
    DOMMutation = 12,
    JSExecution = 13,
    ScriptDownload = 14,
    LLMChat = 15,
    CookieAccess = 16,
    StorageAccess = 17,
    FileUpload = 18,
    FileDownload = 19,
    PermissionRequest = 20,
    PermissionResponse = 21,
    WebSocket = 22,
    XHR = 23,
    Fetch = 24,
    Console = 25,
    Error = 26
};
