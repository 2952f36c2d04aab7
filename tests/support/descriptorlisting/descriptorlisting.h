#pragma once

#include <QByteArrayList>

// What a stand-in child was started with: each open descriptor above the
// standard three as "<number> -> <target>", the listing's own left out. Call
// it first thing in main, before the program opens anything of its own.
QByteArrayList inheritedDescriptors();
