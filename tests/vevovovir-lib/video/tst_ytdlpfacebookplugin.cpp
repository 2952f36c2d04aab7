/*
 * Checks how yt-dlp is made to load one bundled Facebook extractor plug-in: the launch arguments,
 * the deployed file, the child's environment, and finally the plug-in at work. Each test gets a
 * fresh temporary folder as cache; facebookPluginArguments() writes the plug-in below it for a
 * Facebook address and gives the deployed root as its last argument, which later steps read back.
 * The launch tests hand forUrl() shell scripts whose help text does or does not name the plug-in
 * options, and compare the arguments and environment that come out. The tests that run yt-dlp's
 * own code skip when it is not installed.
 */
#include "video/ytdlpfacebookplugin.h"
#include "video/ytdlppluginlaunch.h"

#include "foundation/childprocessenvironment.h"
#include "localhttpserver.h"
#include "logcapture.h"
#include "signalwait.h"
#include "testfiles.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

namespace {

constexpr int ProcessMs = 120000;
const QString FacebookVideo = QStringLiteral("https://www.facebook.com/watch/?v=1234567890");

// yt-dlp looks for extractor plug-ins in a package folder named yt_dlp_plugins/extractor; the
// sablonet folder above it is the one that goes on PYTHONPATH.
QString pluginFile(const QString &root)
{
    return root + QStringLiteral("/sablonet/yt_dlp_plugins/extractor/sablonet_facebook.py");
}

// Debian's yt-dlp is a Python script: its interpreter is the one that has yt_dlp.
QString ytDlpInterpreter(const QString &ytDlp)
{
    // With no yt-dlp installed the path is empty, the open fails, and the empty result makes the
    // caller skip.
    QFile script(ytDlp);
    if (!script.open(QIODevice::ReadOnly))
        return {};
    const QByteArray line = script.readLine().trimmed();
    // "#!/usr/bin/python3" gives "/usr/bin/python3". The line was trimmed first, or its newline
    // would become part of the program path.
    return line.startsWith("#!/") ? QString::fromLocal8Bit(line.mid(2)) : QString();
}

void writeExecutable(const QString &path, const QByteArray &script)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QVERIFY(file.write(script) == script.size());
    // Closing flushes the buffered script and gives up the write handle; Linux refuses to execute
    // a file that is still open for writing.
    file.close();
    QVERIFY(file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
}

} // namespace

class TestYtDlpFacebookPlugin : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void facebookAddresses_data();
    void facebookAddresses();
    void deploysTheResourceOnce();
    void emptyCacheFolderMeansTheCacheLocation();
    void unwritableCacheGivesNoArguments();
    void launchWithoutPluginDirsUsesThePythonPath();
    void launchWithPluginDirsPassesThem();
    void debianYtDlpLoadsOnlyThePlugin();
    void normalizeWebpage_data();
    void normalizeWebpage();

private:
    std::unique_ptr<QTemporaryDir> cache;
    // Empty when no yt-dlp is on the PATH.
    QString ytDlp;
};

void TestYtDlpFacebookPlugin::init()
{
    // Runs before each test function and each data row. Assigning the new folder destroys the
    // previous one with its contents, so no deployed plug-in or script carries over.
    cache = std::make_unique<QTemporaryDir>();
    QVERIFY(cache->isValid());
    ytDlp = QStandardPaths::findExecutable(QStringLiteral("yt-dlp"));
}

void TestYtDlpFacebookPlugin::facebookAddresses_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<bool>("facebook");
    QTest::newRow("www") << FacebookVideo << true;
    QTest::newRow("bare domain over http") << "http://facebook.com/reel/1" << true;
    QTest::newRow("upper-case host") << "https://WWW.FaceBook.COM/watch" << true;
    QTest::newRow("upper-case scheme") << "HTTPS://m.facebook.com/x" << true;
    // %66 is the letter f, so the host has to be decoded before it is compared.
    QTest::newRow("encoded host") << "https://www.%66acebook.com/x" << true;
    // This row fails a plain "ends with facebook.com" comparison, and the next one a plain "starts
    // with": the name has to match at a dot boundary and at the end.
    QTest::newRow("look-alike suffix") << "https://notfacebook.com/x" << false;
    QTest::newRow("look-alike prefix") << "https://facebook.com.evil.example/x" << false;
    QTest::newRow("other site") << "https://www.youtube.com/watch?v=1" << false;
    QTest::newRow("ftp") << "ftp://www.facebook.com/x" << false;
    QTest::newRow("no address") << "facebook.com" << false;
}

void TestYtDlpFacebookPlugin::facebookAddresses()
{
    QFETCH(QString, url);
    QFETCH(bool, facebook);
    QCOMPARE(isFacebookUrl(url), facebook);
    // The two functions must agree: a list of arguments for a Facebook address, none for another.
    // For the accepted rows this call also deploys the plug-in.
    QCOMPARE(facebookPluginArguments(url, cache->path()).isEmpty(), !facebook);
}

void TestYtDlpFacebookPlugin::deploysTheResourceOnce()
{
    // Comes before the first Facebook call, which fills the folder: a foreign address must leave
    // the cache untouched.
    QVERIFY(facebookPluginArguments(QStringLiteral("https://example.com/"), cache->path()).isEmpty());
    QVERIFY(QDir(cache->path()).isEmpty());

    const QByteArray source = readFile(QStringLiteral(":/yt-dlp/sablonet_facebook.py"));
    QVERIFY(source.contains("class _SablonetFacebookIE(FacebookIE, plugin_name='sablonet_facebook')"));
    // The folder is named by the SHA-256 of the plug-in's bytes in hex, so a changed plug-in is
    // deployed to a different folder.
    const QString root = cache->path() + QStringLiteral("/sablonet-yt-dlp/")
        + QString::fromLatin1(QCryptographicHash::hash(source, QCryptographicHash::Sha256).toHex());
    const QStringList arguments = facebookPluginArguments(FacebookVideo, cache->path());
    // The order counts: --no-plugin-dirs clears the folders yt-dlp would search by default, and
    // --plugin-dirs then adds this one alone.
    QCOMPARE(arguments, (QStringList{"--no-plugin-dirs", "--plugin-dirs", root}));
    QCOMPARE(readFile(pluginFile(root)), source);

    // Unchanged bytes are not written again; changed ones are replaced.
    QFile deployed(pluginFile(root));
    // Three days back, so that a rewrite would show: it would stamp the file with the present
    // time.
    const QDateTime old = QDateTime::currentDateTimeUtc().addDays(-3);
    // ReadWrite keeps the content; WriteOnly alone would truncate the file and spoil the
    // "unchanged" case.
    QVERIFY(deployed.open(QIODevice::ReadWrite));
    QVERIFY(deployed.setFileTime(old, QFileDevice::FileModificationTime));
    deployed.close();
    QCOMPARE(facebookPluginArguments(FacebookVideo, cache->path()), arguments);
    QCOMPARE(QFileInfo(pluginFile(root)).lastModified().toUTC(), old);
    // The file stays at the right path with the wrong bytes, so only a comparison of the contents
    // can tell that it must be replaced.
    QVERIFY(deployed.open(QIODevice::WriteOnly | QIODevice::Truncate));
    deployed.write("tampered");
    deployed.close();
    QCOMPARE(facebookPluginArguments(FacebookVideo, cache->path()), arguments);
    QCOMPARE(readFile(pluginFile(root)), source);
}

void TestYtDlpFacebookPlugin::emptyCacheFolderMeansTheCacheLocation()
{
    const QByteArray saved = qgetenv("XDG_CACHE_HOME");
    qputenv("XDG_CACHE_HOME", QFile::encodeName(cache->path()));
    const QStringList arguments = facebookPluginArguments(FacebookVideo, QString());
    // Restored before the first check, because a failing check returns from the function at once.
    // A variable that was unset comes back empty, which counts as unset for the cache location.
    qputenv("XDG_CACHE_HOME", saved);
    QCOMPARE(arguments.size(), 3);
    // The slash makes sure the folder lies inside the cache and is not a sibling whose name begins
    // alike.
    QVERIFY2(arguments.last().startsWith(cache->path() + QLatin1Char('/')),
             qPrintable(arguments.last()));
    QVERIFY(QFile::exists(pluginFile(arguments.last())));
}

void TestYtDlpFacebookPlugin::unwritableCacheGivesNoArguments()
{
    // A file where the cache folder should be.
    const QString blocked = cache->filePath(QStringLiteral("blocked"));
    // Nothing can be created below a regular file, not even by root, whom folder permissions would
    // not stop.
    QFile file(blocked);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    LogCapture log;
    QVERIFY(facebookPluginArguments(FacebookVideo, blocked).isEmpty());
    QCOMPARE(log.messagesContaining(
                 QStringLiteral("yt-dlp Facebook compatibility plugin could not be prepared"))
                 .size(),
             1);
}

void TestYtDlpFacebookPlugin::launchWithoutPluginDirsUsesThePythonPath()
{
    const QString program = cache->filePath(QStringLiteral("old-yt-dlp"));
    // The script prints this help whatever it is asked. It names no plug-in option, so the plug-in
    // has to be passed through the environment.
    writeExecutable(program, "#!/bin/sh\necho '  --ignore-config   Do not load configuration files'\n");
    QProcessEnvironment base = ChildProcessEnvironment::sanitized();
    // An inherited value, to show that it is kept for other sites and replaced, not extended, for
    // Facebook.
    base.insert(QStringLiteral("PYTHONPATH"), QStringLiteral("/elsewhere"));

    const YtDlpPluginLaunch other = YtDlpPluginLaunch::forUrl(
        QStringLiteral("https://example.com/v"), cache->path(), program, base);
    QVERIFY(other.arguments.isEmpty());
    QCOMPARE(other.environment, base);

    const YtDlpPluginLaunch launch =
        YtDlpPluginLaunch::forUrl(FacebookVideo, cache->path(), program, base);
    QVERIFY(launch.arguments.isEmpty());
    const QString root = facebookPluginArguments(FacebookVideo, cache->path()).last();
    QCOMPARE(launch.environment.value(QStringLiteral("PYTHONPATH")), root + "/sablonet");
    // HOME and XDG_CONFIG_HOME are both redirected, because yt-dlp searches the home and the
    // configuration folder for plug-ins by default.
    const QString home = launch.environment.value(QStringLiteral("HOME"));
    QCOMPARE(launch.environment.value(QStringLiteral("XDG_CONFIG_HOME")), home);
    QVERIFY(home.startsWith(root + QLatin1Char('/')));
    QVERIFY(QDir(home).exists());
    // Hidden is needed: a left-over .yt-dlp folder would otherwise not be listed and the home
    // would pass as empty.
    QVERIFY(QDir(home).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden));

    // Whatever appeared in the home is gone at the next launch.
    QVERIFY(QDir(home).mkpath(QStringLiteral(".yt-dlp/plugins")));
    // Called for its side effect alone, the emptying of the home; the result is not needed.
    YtDlpPluginLaunch::forUrl(FacebookVideo, cache->path(), program, base);
    QVERIFY(QDir(home).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden));
}

void TestYtDlpFacebookPlugin::launchWithPluginDirsPassesThem()
{
    const QString program = cache->filePath(QStringLiteral("new-yt-dlp"));
    writeExecutable(program, "#!/bin/sh\necho '  --plugin-dirs PATH'\necho '  --no-plugin-dirs'\n");
    const QProcessEnvironment base = ChildProcessEnvironment::sanitized();
    const YtDlpPluginLaunch launch =
        YtDlpPluginLaunch::forUrl(FacebookVideo, cache->path(), program, base);
    QCOMPARE(launch.arguments, facebookPluginArguments(FacebookVideo, cache->path()));
    // With the options available the arguments are enough, so HOME and PYTHONPATH stay as the
    // caller gave them.
    QCOMPARE(launch.environment, base);
}

void TestYtDlpFacebookPlugin::debianYtDlpLoadsOnlyThePlugin()
{
    if (ytDlp.isEmpty())
        QSKIP("yt-dlp is not installed");
    // A plug-in of the user's own that must not load beside ours.
    const QString userHome = cache->filePath(QStringLiteral("user"));
    // If this extractor were loaded, its name would appear in the verbose log, which the last
    // check searches for "Rogue".
    QVERIFY(putFile(userHome + "/.yt-dlp/plugins/rogue/yt_dlp_plugins/extractor/rogue.py",
                    "from yt_dlp.extractor.common import InfoExtractor\n"
                    "class RogueIE(InfoExtractor):\n    _VALID_URL = r'rogue:'\n"));
    QProcessEnvironment base = ChildProcessEnvironment::sanitized();
    base.insert(QStringLiteral("HOME"), userHome);
    base.insert(QStringLiteral("XDG_CONFIG_HOME"), userHome + QStringLiteral("/.config"));

    // The Facebook page comes from this test's server, yt-dlp's proxy.
    const QString page = QStringLiteral("http://www.facebook.com/watch/?v=1234567890");
    LocalHttpServer proxy;
    QVERIFY(proxy.listen());
    // A client sends a proxy the absolute address as request target, so the reply is registered
    // under the whole address.
    proxy.setResponse(page.toUtf8(), 200, readFile(TESTDATA_DIR "/facebook/relay-direct.html"),
                      {{"Content-Type", "text/html; charset=utf-8"}});

    const YtDlpPluginLaunch launch = YtDlpPluginLaunch::forUrl(page, cache->path(), ytDlp, base);
    QVERIFY(launch.arguments.isEmpty()); // Debian's yt-dlp has no --plugin-dirs
    QProcess process;
    // yt-dlp writes its debug lines to standard error; merging the channels puts them in the
    // output read below.
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.setProcessEnvironment(launch.environment);
    process.start(ytDlp, {"-v", "--ignore-config", "--simulate", "--proxy",
                          proxy.url().chopped(1), "--socket-timeout", "5", "--retries", "0", page});
    QVERIFY(SignalWait::until(&process, &QProcess::finished,
                              [&] { return process.state() == QProcess::NotRunning; }, ProcessMs));
    const QString log = QString::fromUtf8(process.readAllStandardOutput());
    // The checks follow the plug-in's path: it was found, it was chosen for the address, and its
    // rewrite changed the one matching record of the page.
    QVERIFY2(log.contains("[debug] Extractor Plugins: sablonet_facebook (FacebookIE)"),
             qPrintable(log));
    QVERIFY2(log.contains("[facebook+sablonet_facebook] Extracting URL: " + page), qPrintable(log));
    QVERIFY2(log.contains("[debug] [facebook+sablonet_facebook] Sablonet Facebook compatibility: "
                          "normalized 1 matching video fragment(s)"),
             qPrintable(log));
    QVERIFY2(!log.contains("Rogue"), qPrintable(log));
}

void TestYtDlpFacebookPlugin::normalizeWebpage_data()
{
    QTest::addColumn<QString>("page");
    QTest::addColumn<QString>("videoId");
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("expected"); // empty: the page stays as it is

    QTest::newRow("direct record is wrapped, '<' escaped")
        << "relay-direct.html" << "1234567890" << 1 << "relay-direct.expected.html";
    QTest::newRow("record with a node key stays") << "relay-node.html" << "1234567890" << 0 << "";
    QTest::newRow("non-numeric video id") << "relay-direct.html" << "abc" << 0 << "";
    // Differs from the id that matches in the first row by its last digit alone, so a match on
    // part of the id would be noticed.
    QTest::newRow("other video id") << "relay-direct.html" << "1234567891" << 0 << "";
    QTest::newRow("only matching records of data-sjs scripts")
        << "relay-mixed.html" << "77" << 2 << "relay-mixed.expected.html";
}

// normalize_webpage of the deployed plug-in, run by yt-dlp's own Python.
void TestYtDlpFacebookPlugin::normalizeWebpage()
{
    QFETCH(QString, page);
    QFETCH(QString, videoId);
    QFETCH(int, count);
    QFETCH(QString, expected);
    const QString python = ytDlpInterpreter(ytDlp);
    if (python.isEmpty())
        QSKIP("yt-dlp is not installed");
    // Deploys the plug-in into the fresh cache as well as telling its root; without this call
    // there would be nothing to import.
    const QString root = facebookPluginArguments(FacebookVideo, cache->path()).last();
    const QString data = QStringLiteral(TESTDATA_DIR "/facebook/");
    QProcess process;
    QProcessEnvironment environment = ChildProcessEnvironment::sanitized();
    environment.insert(QStringLiteral("PYTHONPATH"), facebookPluginPackageFolder(root));
    process.setProcessEnvironment(environment);
    process.start(python, {data + "normalize.py", data + page, videoId});
    QVERIFY(process.waitForFinished(ProcessMs));
    QVERIFY2(process.exitCode() == 0, process.readAllStandardError().constData());
    const QJsonObject result = QJsonDocument::fromJson(process.readAllStandardOutput()).object();
    // A missing or non-numeric count becomes -1, which no row expects. With the usual default of 0
    // it would pass for "nothing changed".
    QCOMPARE(result.value(QStringLiteral("count")).toInt(-1), count);
    // When nothing is to change, the input page itself is the expected result, so the plug-in must
    // give it back character for character.
    const QString file = expected.isEmpty() ? page : expected;
    QCOMPARE(result.value(QStringLiteral("page")).toString(),
             QString::fromUtf8(readFile(data + file)));
}

QTEST_GUILESS_MAIN(TestYtDlpFacebookPlugin)
#include "tst_ytdlpfacebookplugin.moc"
