#pragma once

#include <QProcessEnvironment>
#include <QStringList>

class Configuration;

// The mail and mobile switches of the browser's command line, which turn a
// launch into a mail or a mobile acquisition whatever the hand-off said.
class StartupSwitches
{
public:
    StartupSwitches() = delete;

    static const QString DefaultMobileSerial; // "emulator-5554"

    // Walks all arguments (the program name included); a later switch
    // overrides an earlier one. Mail values come from MAIL_* before NORVA_MAIL_*;
    // the server else from the configuration's default of the protocol.
    static void apply(const QStringList &arguments, const QProcessEnvironment &environment,
                      Configuration &config);

private:
    static void applyMail(bool pop3, const QProcessEnvironment &environment,
                          Configuration &config);
    static void applyMobile(const QString &argument, const QProcessEnvironment &environment,
                            Configuration &config);
};
