#pragma once

// The media back end of the browser's players. Qt's default on Linux, GStreamer, builds no
// pipeline here and a player made over it crashes, so every media object must be made after
// the choice: the program makes it in its start-up, the media tests in their set-up.
class MediaBackend
{
public:
    // FFmpeg's, for every media object this process makes from now on.
    static void choose();
};
