/*
 * Checks how a domain settings document is parsed, when it may replace the user's copy, and when a
 * cloud fetch is wanted. Each test and each data row works in a fresh temporary folder, where
 * writeLocal() puts the user's copy in the state the row names. A candidate then arrives either as
 * bytes from the cloud or as a seed file, and the tests compare the reported reason and versions
 * with what is on disk afterwards. The lock test needs a second process, which is why the file has
 * its own main().
 */
#include "platform/settings/domainsettingsupdate.h"

#include "lockholder.h"
#include "testfiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

// Undefined is not the same as JSON null: document() and with() take it to mean that the member is
// left out altogether.
const QJsonValue absent(QJsonValue::Undefined);

// A valid document; `version` and `fromCloud` absent when undefined.
QJsonObject document(const QJsonValue &version, const QJsonValue &fromCloud = absent)
{
    // The member "other" plays no part in the checks of parses(); it lets updates() see that
    // further members survive when the copy is rewritten.
    QJsonObject object{
        {"generic.expander", QJsonObject{{"script", "expand();"}}},
        {"domains", QJsonArray{QJsonObject{{"example.com", QJsonObject{{"scroll", true}}}}}},
        {"other", "kept"}};
    if (!version.isUndefined())
        object.insert("version", version);
    if (!fromCloud.isUndefined())
        object.insert("update.from.cloud", fromCloud);
    return object;
}

// QJsonObject keeps its keys sorted, so equal objects give equal bytes. Tests can therefore
// compare file contents with a document built anew.
QByteArray bytes(const QJsonObject &object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// Starts from a valid document and changes or removes a single member, so a refusal can be put
// down to that member.
QByteArray with(const QString &key, const QJsonValue &value)
{
    QJsonObject object = document("1.0.0.0");
    if (value.isUndefined())
        object.remove(key);
    else
        object.insert(key, value);
    return bytes(object);
}

} // namespace

class TestDomainSettingsUpdate : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this before every test function and again before every data row, so no row
    // sees files left by another.
    void init();

    void parses_data();
    void parses();
    void updates_data();
    void updates();
    void decidesFetch_data();
    void decidesFetch();
    void refusesWhileAnotherProcessHoldsLock();
    void refusesSeedItCannotRead();
    void logsOneLinePerAttempt();

private:
    QString userCopy() const { return m_dir->filePath("config/domains_settings.json"); }
    void writeLocal(const QString &local);

    // Set by init(), so userCopy() may be used only after it has run. Replacing the pointer
    // deletes the previous folder with its contents.
    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestDomainSettingsUpdate::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    // The user's copy lives in this subfolder and the seed in the folder above it. Both files have
    // the same name, so they must not share a folder.
    QVERIFY(QDir().mkpath(m_dir->filePath("config")));
}

void TestDomainSettingsUpdate::writeLocal(const QString &local)
{
    // "" no copy, "folder" an unreadable one, "large" 9 MiB, "broken" not
    // JSON, "nocloud <v>" opted out, else a version ("none" for no version).
    if (local.isEmpty())
        return;
    QByteArray content;
    // A folder at the file's path exists but cannot be read as a file, which sets this case apart
    // from a missing copy.
    if (local == "folder") {
        QVERIFY(QDir().mkpath(userCopy()));
        return;
    }
    // Leading blanks are allowed in JSON, so this content would parse; only its size makes it
    // invalid.
    if (local == "large")
        content = QByteArray(9 * 1024 * 1024, ' ') + bytes(document("0.0.0.1"));
    else if (local == "broken")
        content = "{";
    else if (local.startsWith("nocloud "))
        content = bytes(document(local.mid(8), false));
    else
        content = bytes(document(local == "none" ? absent : QJsonValue(local)));
    QVERIFY(writeFile(userCopy(), content));
}

void TestDomainSettingsUpdate::parses_data()
{
    QTest::addColumn<QByteArray>("payload");
    QTest::addColumn<QString>("reason");
    QTest::addColumn<QString>("version");

    const QString schema = "invalid-schema";
    const QString badVersion = "invalid-version";
    QTest::newRow("valid") << bytes(document("1.2.3.4")) << "valid" << "1.2.3.4";
    QTest::newRow("no version") << bytes(document(absent)) << "valid" << "0.0.0.0";
    QTest::newRow("version 0.0.0.0") << bytes(document("0.0.0.0")) << "valid" << "0.0.0.0";
    QTest::newRow("highest version") << bytes(document("65535.65535.65535.65535")) << "valid"
                                     << "65535.65535.65535.65535";
    QTest::newRow("three parts") << bytes(document("1.2.3")) << badVersion << "invalid";
    QTest::newRow("leading zero") << bytes(document("1.02.3.4")) << badVersion << "invalid";
    QTest::newRow("above 65535") << bytes(document("65536.0.0.0")) << badVersion << "invalid";
    QTest::newRow("empty part") << bytes(document("1..2.3")) << badVersion << "invalid";
    QTest::newRow("six digits") << bytes(document("000001.0.0.0")) << badVersion << "invalid";
    QTest::newRow("sign") << bytes(document("+1.0.0.0")) << badVersion << "invalid";
    QTest::newRow("numeric version") << bytes(document(1)) << badVersion << "invalid";
    QTest::newRow("no domains") << with("domains", absent) << schema << "invalid";
    QTest::newRow("domains empty") << with("domains", QJsonArray()) << schema << "invalid";
    // An element of domains holds exactly one member, the domain name with its settings object;
    // the rows from here on break that shape one way at a time.
    QTest::newRow("two members")
        << with("domains", QJsonArray{QJsonObject{{"a.com", QJsonObject()},
                                                  {"b.com", QJsonObject()}}})
        << schema << "invalid";
    QTest::newRow("blank name") << with("domains", QJsonArray{QJsonObject{{"  ", QJsonObject()}}})
                                << schema << "invalid";
    QTest::newRow("value a string")
        << with("domains", QJsonArray{QJsonObject{{"a.com", "x"}}}) << schema << "invalid";
    QTest::newRow("element not an object") << with("domains", QJsonArray{"a.com"}) << schema
                                           << "invalid";
    QTest::newRow("cloud switch as text") << with("update.from.cloud", "false") << schema
                                          << "invalid";
    QTest::newRow("script missing") << with("generic.expander", QJsonObject()) << schema
                                    << "invalid";
    QTest::newRow("no expander") << with("generic.expander", absent) << schema << "invalid";
    QTest::newRow("empty") << QByteArray() << "invalid-body" << "invalid";
    // The padding is the limit plus one less the document's size, so the total is one byte too
    // long. The next row drops that byte and is accepted, which makes the limit inclusive.
    QTest::newRow("above 8 MiB")
        << QByteArray(maxDomainSettingsBytes + 1 - bytes(document("1.0.0.0")).size(), ' ')
               + bytes(document("1.0.0.0"))
        << "invalid-body" << "invalid";
    QTest::newRow("exactly 8 MiB")
        << QByteArray(maxDomainSettingsBytes - bytes(document("1.0.0.0")).size(), ' ')
               + bytes(document("1.0.0.0"))
        << "valid" << "1.0.0.0";
    QTest::newRow("not JSON") << QByteArray("{") << "invalid-json" << "invalid";
    // This is well-formed JSON, yet it is refused with the same reason as broken text because the
    // root must be an object.
    QTest::newRow("array root") << QByteArray("[]") << "invalid-json" << "invalid";
}

void TestDomainSettingsUpdate::parses()
{
    QFETCH(QByteArray, payload);
    QFETCH(QString, reason);
    QFETCH(QString, version);

    const DomainSettingsInfo info = parseDomainSettings(payload);
    QCOMPARE(info.reason, reason);
    QCOMPARE(info.valid, reason == "valid");
    QCOMPARE(info.readFailed, false);
    QCOMPARE(domainSettingsVersionText(info), version);
}

void TestDomainSettingsUpdate::updates_data()
{
    QTest::addColumn<QString>("local"); // see writeLocal
    QTest::addColumn<bool>("cloud");
    QTest::addColumn<QByteArray>("candidate");
    QTest::addColumn<bool>("networkOk");
    QTest::addColumn<QString>("reason");
    QTest::addColumn<QString>("localVersion");
    QTest::addColumn<QString>("candidateVersion");

    const QByteArray v1 = bytes(document("1.0.0.0"));
    QTest::newRow("seed over no copy") << "" << false << v1 << true << "applied" << "invalid"
                                       << "1.0.0.0";
    QTest::newRow("cloud of the same version")
        << "1.0.0.0" << true << v1 << true << "same-or-older" << "1.0.0.0" << "1.0.0.0";
    QTest::newRow("newer cloud") << "1.0.0.0" << true << bytes(document("1.0.0.1")) << true
                                 << "applied" << "1.0.0.0" << "1.0.0.1";
    // Parts are compared from the left as numbers: 1 against 2 decides, and the nines that follow
    // do not count.
    QTest::newRow("older seed") << "2.0.0.0" << false << bytes(document("1.9.9.9")) << true
                                << "same-or-older" << "2.0.0.0" << "1.9.9.9";
    QTest::newRow("seed of the same version") << "2.0.0.0" << false << bytes(document("2.0.0.0"))
                                              << true << "same-or-older" << "2.0.0.0"
                                              << "2.0.0.0";
    QTest::newRow("seed newer in the last part")
        << "2.0.0.0" << false << bytes(document("2.0.0.1")) << true << "applied" << "2.0.0.0"
        << "2.0.0.1";
    QTest::newRow("seed newer in the second part")
        << "2.0.0.0" << false << bytes(document("2.1.0.0")) << true << "applied" << "2.0.0.0"
        << "2.1.0.0";
    QTest::newRow("seed over an opted-out copy")
        << "nocloud 2.0.0.0" << false << bytes(document("2.1.0.0")) << true << "applied"
        << "2.0.0.0" << "2.1.0.0";
    // Opting out bars the cloud even when its version is newer; the row above shows that a newer
    // seed still goes in.
    QTest::newRow("cloud over an opted-out copy")
        << "nocloud 2.0.0.0" << true << bytes(document("3.0.0.0")) << true << "cloud-disabled"
        << "2.0.0.0" << "3.0.0.0";
    QTest::newRow("no version over no copy") << "" << false << bytes(document(absent)) << true
                                             << "applied" << "invalid" << "0.0.0.0";
    QTest::newRow("no version over a versioned copy")
        << "0.0.0.1" << false << bytes(document(absent)) << true << "same-or-older" << "0.0.0.1"
        << "0.0.0.0";
    QTest::newRow("no version over a broken copy")
        << "broken" << true << bytes(document(absent)) << true << "applied" << "invalid"
        << "0.0.0.0";
    QTest::newRow("any version over a 9 MiB copy")
        << "large" << false << bytes(document("0.0.0.0")) << true << "applied" << "invalid"
        << "0.0.0.0";
    // The candidate bytes are valid here, but after a failed request they are not considered and
    // the candidate version is reported as invalid.
    QTest::newRow("failed request") << "1.0.0.0" << true << v1 << false << "network-error"
                                    << "1.0.0.0" << "invalid";
    QTest::newRow("invalid candidate") << "1.0.0.0" << true << with("domains", QJsonArray())
                                       << true << "invalid-schema" << "1.0.0.0" << "invalid";
    // A copy that cannot be read is left alone, unlike a broken or oversized one, which is
    // replaced.
    QTest::newRow("unreadable copy") << "folder" << false << v1 << true << "read-failed"
                                     << "invalid" << "1.0.0.0";
}

void TestDomainSettingsUpdate::updates()
{
    QFETCH(QString, local);
    QFETCH(bool, cloud);
    QFETCH(QByteArray, candidate);
    QFETCH(bool, networkOk);
    QFETCH(QString, reason);
    QFETCH(QString, localVersion);
    QFETCH(QString, candidateVersion);

    writeLocal(local);
    // Taken before the attempt, so that a refused update can be shown to have left the copy as it
    // was.
    const QByteArray before = readFile(userCopy());
    DomainSettingsUpdateResult result;
    // The cloud path gets the bytes directly; the seed path has to find them in a file in the
    // given folder. networkOk matters to the cloud path alone.
    if (cloud) {
        result = applyDomainSettings(userCopy(), candidate, DomainSettingsSource::Cloud,
                                     networkOk);
    } else {
        QVERIFY(writeFile(m_dir->filePath("domains_settings.json"), candidate));
        result = installDomainSettingsSeed(userCopy(), m_dir->path());
    }

    QCOMPARE(result.reason, reason);
    QCOMPARE(result.applied, reason == "applied");
    QCOMPARE(result.localVersion, localVersion);
    QCOMPARE(result.candidateVersion, candidateVersion);
    // The lock file must be gone after refused attempts as well as applied ones.
    QVERIFY(!QFile::exists(userCopy() + ".lock"));
    if (!result.applied) {
        QCOMPARE(readFile(userCopy()), before);
        return;
    }
    // Normally the candidate is stored byte for byte. Over an opted-out copy the switch has to be
    // added, so that case compares parsed objects instead of bytes.
    if (!local.startsWith("nocloud")) {
        QCOMPARE(readFile(userCopy()), candidate);
        return;
    }
    // The seed keeps the copy opted out; everything else is the seed's.
    QJsonObject expected = QJsonDocument::fromJson(candidate).object();
    expected.insert("update.from.cloud", false);
    QCOMPARE(QJsonDocument::fromJson(readFile(userCopy())).object(), expected);
    QVERIFY(!shouldFetchDomainSettings(userCopy()));
}

void TestDomainSettingsUpdate::decidesFetch_data()
{
    QTest::addColumn<QString>("local");
    QTest::addColumn<bool>("fetch");
    QTest::newRow("no copy") << "" << true;
    QTest::newRow("valid copy") << "1.0.0.0" << true;
    QTest::newRow("opted out") << "nocloud 1.0.0.0" << false;
    // A broken copy is still worth a fetch, since updates() shows that a valid candidate replaces
    // it. An unreadable one is not, as the update would end in read-failed.
    QTest::newRow("broken copy") << "broken" << true;
    QTest::newRow("unreadable copy") << "folder" << false;
}

void TestDomainSettingsUpdate::decidesFetch()
{
    QFETCH(QString, local);
    QFETCH(bool, fetch);
    writeLocal(local);
    QCOMPARE(shouldFetchDomainSettings(userCopy()), fetch);
}

void TestDomainSettingsUpdate::refusesWhileAnotherProcessHoldsLock()
{
    writeLocal("1.0.0.0");
    LockHolder other;
    // The lock sits beside the copy under the same name with ".lock" added, so the holder must use
    // exactly this path to stand in the way.
    QVERIFY(other.hold(userCopy() + ".lock"));
    const DomainSettingsUpdateResult held = applyDomainSettings(
        userCopy(), bytes(document("2.0.0.0")), DomainSettingsSource::Cloud, true);
    QCOMPARE(held.reason, QString("lock-unavailable"));
    QCOMPARE(readFile(userCopy()), bytes(document("1.0.0.0")));

    QVERIFY(other.release());
    // The same call succeeds once the lock is free, which shows that the lock alone caused the
    // refusal.
    QCOMPARE(applyDomainSettings(userCopy(), bytes(document("2.0.0.0")),
                                 DomainSettingsSource::Cloud, true)
                 .reason,
             QString("applied"));
}

void TestDomainSettingsUpdate::refusesSeedItCannotRead()
{
    writeLocal("1.0.0.0");
    QCOMPARE(installDomainSettingsSeed(userCopy(), "relative/folder").reason,
             QString("invalid-seed-path"));
    // init() made the folder anew and no seed was written to it, so the read fails. The local
    // version is reported all the same.
    const DomainSettingsUpdateResult missing = installDomainSettingsSeed(userCopy(), m_dir->path());
    QCOMPARE(missing.reason, QString("seed-read-failed"));
    QCOMPARE(missing.localVersion, QString("1.0.0.0"));
    QCOMPARE(applyDomainSettings("config/domains_settings.json", bytes(document("2.0.0.0")),
                                 DomainSettingsSource::Seed, true)
                 .reason,
             QString("invalid-local-path"));
    // None of the three refusals above may have touched the copy.
    QCOMPARE(readFile(userCopy()), bytes(document("1.0.0.0")));
}

void TestDomainSettingsUpdate::logsOneLinePerAttempt()
{
    QVERIFY(writeFile(m_dir->filePath("domains_settings.json"), bytes(document("1.0.0.0"))));
    // The expected message has to be announced before the call that logs it. Qt Test fails the
    // test if a message with exactly this text does not arrive.
    QTest::ignoreMessage(
        QtInfoMsg,
        "Domain settings update source=seed local=invalid candidate=1.0.0.0 reason=applied");
    installDomainSettingsSeed(userCopy(), m_dir->path());
    QTest::ignoreMessage(
        QtInfoMsg,
        "Domain settings update source=cloud local=1.0.0.0 candidate=invalid "
        "reason=network-error");
    applyDomainSettings(userCopy(), QByteArray(), DomainSettingsSource::Cloud, false);
}

int main(int argc, char *argv[])
{
    // Comes first so that a process started as the lock holder ends with its own exit code and
    // runs no tests. A negative result means an ordinary test run.
    const int held = runLockHolder(argc, argv);
    if (held >= 0)
        return held;
    QCoreApplication app(argc, argv);
    TestDomainSettingsUpdate test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_domainsettingsupdate.moc"
