#pragma once

class CaptureHarness;

// Starts an element capture in the harness's left view as the browser's QML
// does: the discovery scripts find the scrollable elements, then the options,
// the element's rectangle and the start through the controller's gate (which
// approves). Thread: the main thread.
struct ElementCapture
{
    bool screenshots = true;
    bool expand = false;
    int direction = 0; // 0 chooses by itself, -1 up, 1 down
    int index = 0;     // of the element in the discovered list

    // False when the page offers no scrollable element.
    bool start(CaptureHarness &harness) const;
};
