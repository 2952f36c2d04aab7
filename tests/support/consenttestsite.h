#pragma once

#include <QByteArray>
#include <QString>

class LocalHttpServer;

// Pages with cookie-consent dialogs and the real rule package that recognises
// them, for tests of the automatic cookie consent. The pages live under
// "/consent/" on a server reached through PlatformHosts; each dialog control
// reports its click to "/hit/<page>/<accept|reject>", so a test counts the
// clicks on the server. GUI thread only.
class ConsentTestSite
{
public:
    // The rule of the ordinary dialog and its controls' selectors.
    static constexpr char DialogRule[] = "TestCMP";
    static constexpr char AcceptSelector[] = "#accept-all";
    static constexpr char RejectSelector[] = "#reject-all";
    static constexpr char PackageVersion[] = "2.3.0.1";

    // Answers every page and click endpoint on the server.
    static void serve(LocalHttpServer &server);
    // Writes the package (latest.json and its ZIP) into the folder; false on failure.
    static bool writePackage(const QString &folder);
    // How often the endpoint was requested.
    static int hits(const LocalHttpServer &server, const QByteArray &target);

private:
    static QByteArray dialogPage(const QByteArray &name, int hideAfterClickMs,
                                 int showAfterMs = 0);
    static QByteArray framesPage();
    static QByteArray forgedPage();
    static QByteArray tikTokLatePage();
    static QByteArray rules();
    static QByteArray overrides();
};
