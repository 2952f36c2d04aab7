/*
 * Plays a time-stamp authority by handing each received query to the openssl program and serving
 * the reply it signs. setUp() must succeed first: it fills a temporary folder with configuration,
 * serial file, key and certificate, copies what a client needs into a tool folder, and starts the
 * server. In Sign mode answer() sets a new response for each request; in the other modes the
 * response that setMode() stored stays in place.
 */
#include "testtsa.h"

#include <QDir>
#include <QFile>
#include <QProcess>

namespace {

// One file serves two commands: "req" reads the name and the tsa_ext section for the certificate,
// and "ts -reply" reads the tsa sections. The serial file is a relative name, so openssl has to
// run in the folder that holds it.
const QByteArray TsaConfig = R"([ req ]
distinguished_name = req_dn
prompt = no
[ req_dn ]
CN = Local Test TSA
[ tsa_ext ]
basicConstraints = critical,CA:false
keyUsage = critical,digitalSignature
extendedKeyUsage = critical,timeStamping
subjectKeyIdentifier = hash
[ tsa ]
default_tsa = tsa_config
[ tsa_config ]
serial = tsaserial
crypto_device = builtin
signer_digest = sha256
default_policy = 1.2.3.4.1
other_policies = 1.2.3.4.2
digests = sha256
accuracy = secs:1
ordering = yes
tsa_name = yes
ess_cert_id_chain = no
ess_cert_id_alg = sha256
)";

const QByteArray Path = "/tsr";

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

} // namespace

TestTsa::TestTsa()
{
    connect(&m_server, &LocalHttpServer::requestReceived, this, &TestTsa::answer);
}

bool TestTsa::setUp()
{
    // The order matters: the certificate needs the configuration, and the copies need both.
    // QFile::copy does not overwrite, so a second call on the same object fails. The self-signed
    // certificate is also its own CA, hence its copy as cacert.pem.
    const QString tools = toolDirectory();
    return m_dir.isValid() && writeFile(m_dir.filePath("tsa.cnf"), TsaConfig)
           && writeFile(m_dir.filePath("tsaserial"), "01\n")
           && makeCertificate(m_dir.filePath("tsa.key"), m_dir.filePath("tsa.crt"))
           && QDir().mkpath(tools)
           && QFile::copy(m_dir.filePath("tsa.cnf"), tools + "/openssl.cfg")
           && QFile::copy(m_dir.filePath("tsa.crt"), tools + "/cacert.pem")
           && QFile::copy(m_dir.filePath("tsa.crt"), tools + "/tsa.crt") && m_server.listen();
}

void TestTsa::setMode(Mode mode)
{
    m_mode = mode;
    // EmptyBody changes nothing in this default response. Sign stores it as well, but answer()
    // replaces it when a query arrives.
    LocalHttpServer::Response response;
    if (mode == Mode::ServerError)
        response.status = 500;
    if (mode == Mode::Redirect)
        response = {302, {{"Location", m_server.url("/elsewhere").toUtf8()}}, {}, 0, false};
    response.delayMs = mode == Mode::NeverAnswer ? -1 : 0;
    response.closeWithoutAnswer = mode == Mode::Hangup;
    m_server.setResponse(Path, response);
    // A client that follows the redirect gets status 200 with a body that is no time-stamp reply,
    // so the status alone must not satisfy it.
    m_server.setResponse("/elsewhere", 200, "not a time-stamp reply");
}

QString TestTsa::url() const
{
    return m_server.url(QString::fromLatin1(Path));
}

QString TestTsa::toolDirectory() const
{
    return m_dir.filePath("tools");
}

QString TestTsa::folder() const
{
    return m_dir.path();
}

QList<LocalHttpServer::Request> TestTsa::requests() const
{
    return m_server.requests();
}

bool TestTsa::openssl(const QStringList &arguments, const QString &folder, QByteArray *output)
{
    QProcess process;
    process.setWorkingDirectory(folder);
    process.start("openssl", arguments);
    if (!process.waitForFinished(30000))
        return false;
    if (output)
        *output = process.readAllStandardOutput();
    // The exit code has no meaning after a crash, so the exit status is checked first.
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

bool TestTsa::verifiedByOpenssl(const QString &data, const QString &reply) const
{
    QByteArray output;
    // The certificates are relative names in the tool folder. That is also the working directory,
    // so a relative data or reply path would be looked up there.
    return openssl({"ts", "-verify", "-data", data, "-in", reply, "-CAfile", "cacert.pem",
                    "-untrusted", "tsa.crt"},
                   toolDirectory(), &output)
           && output.contains("Verification: OK");
}

bool TestTsa::writeForeignCertificate(const QString &path) const
{
    // Same configuration and subject name as the authority's own certificate, but a new key; only
    // the certificate goes to the caller's path.
    return makeCertificate(m_dir.filePath("foreign.key"), path);
}

bool TestTsa::makeCertificate(const QString &key, const QString &certificate) const
{
    // -nodes leaves the key unencrypted, so that signing needs no passphrase.
    return openssl({"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", key, "-out",
                    certificate, "-days", "2", "-config", "tsa.cnf", "-extensions", "tsa_ext"},
                   m_dir.path());
}

// Signs the query that just arrived; the server then sends the reply.
void TestTsa::answer()
{
    if (m_mode != Mode::Sign)
        return;
    const QString query = m_dir.filePath("request.tsq");
    const QString reply = m_dir.filePath("reply.tsr");
    // Without this, a failed run could serve the reply to an earlier query.
    QFile::remove(reply);
    QByteArray body;
    // Relies on the server having added the request to its list before it emits the signal.
    if (writeFile(query, m_server.requests().constLast().body)
        && openssl({"ts", "-reply", "-queryfile", query, "-inkey", "tsa.key", "-signer",
                    "tsa.crt", "-out", reply, "-config", "tsa.cnf"},
                   m_dir.path())) {
        QFile file(reply);
        if (file.open(QIODevice::ReadOnly))
            body = file.readAll();
    }
    // An empty body means that signing failed or its output could not be read, and the client sees
    // status 500.
    m_server.setResponse(Path, body.isEmpty() ? 500 : 200, body,
                         {{"Content-Type", "application/timestamp-reply"}});
}
