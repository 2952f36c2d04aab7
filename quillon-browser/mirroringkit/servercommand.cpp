/*
 * Turns the connection's settings into the text that adb and the device receive. malformedFields()
 * names the values that do not have their required form, and shellArguments() builds the command
 * line from the same record without checking it again. The socket name and the "scid" argument
 * come from one id and must keep the same format, or the server and the tunnel would use different
 * names.
 */
#include "mirroringkit/servercommand.h"

#include "mirroringkit/shellvalueform.h"

namespace qsc {

namespace {

QString flag(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

// The settings the device takes only when they are set.
QStringList optionalArguments(const DeviceParams &params)
{
    QStringList arguments;
    // Zero or less means no limit is sent.
    if (params.maxFps > 0)
        arguments << QStringLiteral("max_fps=%1").arg(params.maxFps);
    // The angle is sent only with a lock value of 1: 90 then gives "capture_orientation=@90".
    if (params.captureOrientationLock == 1)
        arguments << QStringLiteral("capture_orientation=@%1").arg(params.captureOrientation);
    if (!params.codecOptions.isEmpty())
        arguments << QStringLiteral("video_codec_options=") + params.codecOptions;
    if (!params.codecName.isEmpty())
        arguments << QStringLiteral("video_encoder=") + params.codecName;
    if (params.closeScreen)
        arguments << QStringLiteral("turn_screen_off=true");
    return arguments;
}

} // namespace

QString ServerCommand::socketName(quint32 scid)
{
    // Padded with zeros to eight digits: 0x1a2b gives "scrcpy_00001a2b".
    return QStringLiteral("scrcpy_%1").arg(scid, 8, 16, QLatin1Char('0'));
}

QStringList ServerCommand::malformedFields(const DeviceParams &params)
{
    QStringList malformed;
    if (!ShellValueForm::isDevicePath(params.serverRemotePath))
        malformed << QStringLiteral("serverRemotePath");
    if (!ShellValueForm::isWord(params.serverVersion))
        malformed << QStringLiteral("serverVersion");
    if (!ShellValueForm::isWord(params.logLevel))
        malformed << QStringLiteral("logLevel");
    // An empty value is fine here because optionalArguments() leaves it out. The path, the version
    // and the log level are always sent, so an empty one is malformed.
    if (!params.codecOptions.isEmpty() && !ShellValueForm::isCodecOptionList(params.codecOptions))
        malformed << QStringLiteral("codecOptions");
    if (!params.codecName.isEmpty() && !ShellValueForm::isWord(params.codecName))
        malformed << QStringLiteral("codecName");
    // Any other angle would read as another option on the device.
    if (params.captureOrientation < 0 || params.captureOrientation % 90 != 0
        || params.captureOrientation > 270)
        malformed << QStringLiteral("captureOrientation");
    return malformed;
}

// adb hands these arguments to the device's shell as one line, where spaces and operators have a
// meaning. The values go in as they are, so call this only for a record for which
// malformedFields() returned nothing.
QStringList ServerCommand::shellArguments(const DeviceParams &params)
{
    QStringList arguments{
        QStringLiteral("shell"),
        QStringLiteral("CLASSPATH=") + params.serverRemotePath,
        QStringLiteral("app_process"),
        QStringLiteral("/"),
        QStringLiteral("com.genymobile.scrcpy.Server"),
        params.serverVersion,
        QStringLiteral("scid=%1").arg(params.scid, 8, 16, QLatin1Char('0')),
        QStringLiteral("log_level=") + params.logLevel,
        QStringLiteral("audio=false"),
        QStringLiteral("tunnel_forward=") + flag(!params.useReverse),
        QStringLiteral("video_bit_rate=%1").arg(params.bitRate),
        QStringLiteral("max_size=%1").arg(params.maxSize),
        QStringLiteral("stay_awake=") + flag(params.stayAwake),
        QStringLiteral("power_off_on_close=false"),
    };
    return arguments + optionalArguments(params);
}

} // namespace qsc
