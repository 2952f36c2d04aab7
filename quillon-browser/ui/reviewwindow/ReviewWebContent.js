// What the review window puts into the pages of its web views: the dark theme, which keeps
// one style element however often it runs, and the page shown where a file is unavailable.
.pragma library

var themeScript = "(function(){var css='html,body{background:#071426!important;"
        + "color:#D8E5F7!important;}body{margin:8px;}pre{color:#D8E5F7!important;"
        + "white-space:pre-wrap;}a{color:#F9C712!important;}::-webkit-scrollbar{width:12px;"
        + "height:12px;}::-webkit-scrollbar-track{background:#071426;}"
        + "::-webkit-scrollbar-thumb{background:#4F6F9A;border:1px solid #315783;"
        + "border-radius:6px;}';var style=document.getElementById('sablonet-review-theme');"
        + "if(!style){style=document.createElement('style');style.id='sablonet-review-theme';"
        + "(document.head||document.documentElement).appendChild(style);}"
        + "style.textContent=css;})();"

var unavailableStart = "<!doctype html><html><head><style>html,body{margin:0;"
        + "background:#071426;color:#D8E5F7;font-family:Arial,sans-serif;}body{display:flex;"
        + "align-items:center;justify-content:center;min-height:100vh;}h1{font-size:18px;"
        + "font-weight:700;color:#8AA0BF;}</style></head><body><h1>"
var unavailableEnd = "</h1></body></html>"

// A message can carry a file name from the acquisition: it is shown as text, never as markup.
function escapeHtml(text) {
    return String(text).replace(/&/g, "&amp;").replace(/</g, "&lt;").replace(/>/g, "&gt;")
            .replace(/"/g, "&quot;").replace(/'/g, "&#39;")
}

function unavailableHtml(message) {
    const text = message === undefined || message === null ? "" : message
    return unavailableStart + escapeHtml(text) + unavailableEnd
}
