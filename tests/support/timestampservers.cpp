/*
 * Runs a timestamp authority and a blockchain service locally and directs the process's default
 * addresses and current folder to them. setUp() starts the servers first, since their addresses
 * are known only then. Each request to the blockchain service triggers answerChain(), which builds
 * the reply from that request's headers and the answer chosen at that moment. The destructor
 * restores the earlier current folder.
 */
#include "timestampservers.h"

#include "foundation/systemvars.h"
#include "timestamping/timestamprequestoptions.h"

#include <QDir>
#include <QFile>

namespace {

const QByteArray ChainPath = "/timestamp";

QByteArray receipt(const QByteArray &id, const QByteArray &hash)
{
    QByteArray body = R"({"Status":"ok","res0":{"BlockchainName":"Chain A",)"
                      R"("TransactionID":"tx-a","EvidenceID":"%ID%","SubmittedHash":"%HASH%",)"
                      R"("ExplorerUrl":"https://a/tx-a","Timestamped String":"",)"
                      R"("BlockchainType":"main","Seconds":"1"}})";
    return body.replace("%ID%", id).replace("%HASH%", hash);
}

} // namespace

TimestampServers::TimestampServers()
{
    connect(&m_chain, &LocalHttpServer::requestReceived, this, &TimestampServers::answerChain);
}

TimestampServers::~TimestampServers()
{
    // Empty when setUp() failed before changing anything, and then the current folder is left
    // alone.
    if (!m_previousFolder.isEmpty())
        QDir::setCurrent(m_previousFolder);
}

bool TimestampServers::setUp(const QString &workFolder)
{
    if (!m_tsa.setUp() || !m_chain.listen())
        return false;
    SystemVars::GetInstance()->timestamp = m_chain.url(QString::fromLatin1(ChainPath));
    TimestampRequestOptions::DefaultUrl = m_tsa.url();
    // The default requests look for the authority's tools in "ts" here.
    m_previousFolder = QDir::currentPath();
    // The link is not made over an existing "ts", so setting up twice in one work folder returns
    // false. The folder changes only once the link is there.
    return QFile::link(m_tsa.toolDirectory(), workFolder + QStringLiteral("/ts"))
           && QDir::setCurrent(workFolder);
}

void TimestampServers::setChainAnswer(ChainAnswer answer)
{
    m_answer = answer;
}

TestTsa &TimestampServers::tsa()
{
    return m_tsa;
}

LocalHttpServer &TimestampServers::chain()
{
    return m_chain;
}

bool TimestampServers::verifiedByOpenssl(const QString &data, const QString &reply) const
{
    return m_tsa.verifiedByOpenssl(data, reply);
}

// Answers the request that just arrived, about the request id and hash it sent.
void TimestampServers::answerChain()
{
    const LocalHttpServer::Request request = m_chain.requests().constLast();
    const QByteArray id = request.header("X-RequestID");
    const QByteArray hash = request.header("X-Hash");
    // Built afresh for each request, so a delay or status from an earlier answer does not carry
    // over.
    LocalHttpServer::Response response;
    response.headers = {{"Content-Type", "application/json"}};
    switch (m_answer) {
    case ChainAnswer::Accept:
        response.body = receipt(id, hash);
        break;
    case ChainAnswer::SlowAccept:
        response.body = receipt(id, hash);
        response.delayMs = SlowAnswerMs;
        break;
    case ChainAnswer::ServerError:
        response.status = 500;
        response.body = R"({"Error":"unavailable"})";
        break;
    case ChainAnswer::WrongHash:
        // Keeps the request's own id, so that the hash, sixty-four letters a, is the part that
        // does not fit.
        response.body = receipt(id, QByteArray(64, 'a'));
        break;
    case ChainAnswer::EmptySuccess:
        break;
    case ChainAnswer::NeverAnswer:
        // A negative delay means no reply is sent, unlike the 4000 ms of the slow answer.
        response.delayMs = -1;
        break;
    }
    // Replaces the reply for the path at each request, so setChainAnswer() takes effect from the
    // next request on.
    m_chain.setResponse(ChainPath, response);
}
