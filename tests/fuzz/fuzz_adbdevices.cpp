// What "adb devices" prints, read for the serials of the devices ready. A
// serial goes to adb after "-s": it is never empty and holds no white space
// nor control character, it is read from "<serial>\tdevice", and how the lines
// end changes nothing.
#include "fuzzinput.h"

#include "adb/adbprocess.h"

#include <cstdlib>

namespace {

void check(bool condition)
{
    if (!condition)
        std::abort();
}

void checkSerial(const QString &serial, const QByteArray &listing)
{
    check(!serial.isEmpty());
    for (const uint c : serial.toUcs4())
        check(QChar::isPrint(char32_t(c)) && !QChar::isSpace(char32_t(c)));
    // Read back as written, where the bytes were UTF-8.
    check(serial.contains(QChar::ReplacementCharacter)
          || listing.contains(serial.toUtf8() + "\tdevice"));
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    FuzzInput::silenceLogs();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray listing = FuzzInput::bytes(data, size);
    const QStringList serials = qsc::AdbProcess::parseDeviceSerials(listing);
    for (const QString &serial : serials)
        checkSerial(serial, listing);
    QByteArray crlf = listing;
    crlf.replace("\r\n", "\n").replace('\n', "\r\n");
    check(qsc::AdbProcess::parseDeviceSerials(crlf) == serials);
    return 0;
}
