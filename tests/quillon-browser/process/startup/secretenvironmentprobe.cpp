// Started by tst_configuration with a secure download password and mail
// passwords in its initial environment: reads the configuration like the
// browser, then prints the SHA-256 of the passwords it read and, base64-coded,
// the environment a child
// of its own was given, and waits until its standard input closes, so that the
// test can read /proc/<pid>/environ meanwhile. Argument: the app data folder.
#include "process/startup/configuration.h"

#include "foundation/filesystemutil.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QFile>
#include <QProcess>
#include <QTextStream>

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    if (argc < 2)
        return 2;
    FileSystemUtil::AppDataDir = QString::fromLocal8Bit(argv[1]);
    const Configuration configuration;
    QProcess child;
    child.start(QStringLiteral("/usr/bin/env"), {});
    if (!child.waitForFinished(30000))
        return 3;
    QTextStream out(stdout);
    const QString mailPassword =
        configuration.mailSecrets().value(QStringLiteral("NORVA_MAIL_PASSWORD"));
    out << "password-sha256 "
        << QCryptographicHash::hash(configuration.secureDownloadPassword.toUtf8(),
                                    QCryptographicHash::Sha256)
               .toHex()
        << "\nmail-password-sha256 "
        << QCryptographicHash::hash(mailPassword.toUtf8(),
                                    QCryptographicHash::Sha256)
               .toHex()
        << "\nchild-environment " << child.readAllStandardOutput().toBase64() << "\n";
    out.flush();
    QFile input;
    if (!input.open(stdin, QIODevice::ReadOnly))
        return 4;
    input.readAll();
    return 0;
}
