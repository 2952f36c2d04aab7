#pragma once

#include <QProcessEnvironment>

class Configuration;
class QSettings;

// The mail acquisition's deployment values from the browser's settings file:
// "Mail/caFile" (further trusted root certificates, PEM), which the variable
// NORVA_MAIL_CA_FILE overrides when present, and "Mail/defaultImapServer" and
// "Mail/defaultPop3Server", the servers of the MAIL= switches. A missing key
// leaves the value empty: the system's roots alone, no default server.
void readMailSettings(const QSettings &settings, const QProcessEnvironment &environment,
                      Configuration &config);
