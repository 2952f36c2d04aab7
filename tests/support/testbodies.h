#pragma once

#include <QByteArray>

// Bodies that web-engine tests serve or upload, made the same way by every test
// so that a page script can rebuild them and digests can be compared.
class TestBodies
{
public:
    static QByteArray sha256(const QByteArray &bytes);
    // size bytes of (i * 31 + 7) % 251: binary, every value below 251 present.
    static QByteArray pattern(int size);
    // A page script expression that builds the same bytes as a Uint8Array.
    static QByteArray patternScript(int size);
    // A real PNG with noise of its own: an image the engine cannot decode loses
    // its data there (which the bridge then reports as such).
    static QByteArray png(int seed);
};
