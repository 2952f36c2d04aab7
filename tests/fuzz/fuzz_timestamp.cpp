// The time-stamp authority's reply as the RFC 3161 check reads it: "openssl
// ts -verify" on the reply and the stored query, its output and exit judged
// here, then the query made again from the data. The authority of
// timestamp-authority/ signed the seeds; its key is not kept. Whatever the
// reply, the check leaves the query as it was and no scratch file behind.
#include "fuzzinput.h"

#include "foundation/filesystemutil.h"
#include "timestamping/ts.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdlib>

namespace {

struct Fixture
{
    QTemporaryDir work;
    TimestampRequestOptions options;
    QString data;
    QString query;
    QString response;
    QByteArray queryBytes;
};

Fixture *fixture = nullptr;

// The query of the data file, made the way the library makes it.
bool makeQuery()
{
    QProcess openssl;
    openssl.start(QStringLiteral("openssl"),
                  {"ts", "-query", "-data", fixture->data, "-no_nonce", "-sha256", "-cert",
                   "-out", fixture->query, "-config",
                   fixture->options.toolDirectory + "/openssl.cfg"});
    if (!openssl.waitForFinished(30000) || openssl.exitCode() != 0)
        return false;
    fixture->queryBytes = FileSystemUtil::readFile(fixture->query);
    return !fixture->queryBytes.isEmpty();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    FuzzInput::silenceLogs();
    new QCoreApplication(*argc, *argv);
    fixture = new Fixture;
    const QString authority = QStringLiteral(FUZZ_SOURCE_DIR "/timestamp-authority");
    fixture->options.toolDirectory = authority;
    fixture->data = authority + "/data.txt";
    fixture->query = fixture->work.filePath("data.tsq");
    fixture->response = fixture->work.filePath("data.tsr");
    if (!fixture->work.isValid() || !makeQuery())
        std::abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    QFile reply(fixture->response);
    const QByteArray bytes = FuzzInput::bytes(data, size);
    if (!reply.open(QIODevice::WriteOnly | QIODevice::Truncate)
        || reply.write(bytes) != bytes.size())
        std::abort();
    reply.close();
    TS::validateTS(fixture->data, fixture->query, fixture->response, fixture->options);
    if (QFileInfo::exists(fixture->query + "_validate")
        || FileSystemUtil::readFile(fixture->query) != fixture->queryBytes)
        std::abort();
    return 0;
}
