/*
 * Attaches files to a case through the case files model and plays the blockchain service that
 * answers for them. attach() notes the kind of receipt wanted, starts the attachment and spins an
 * event loop until the model is idle; a request that arrives meanwhile is met by answer(), which
 * builds the response from that request's own headers.
 */
#include "stampedfiles.h"

#include "foundation/systemvars.h"
#include "testfiles.h"

#include <QEventLoop>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>

namespace {

const QByteArray ServicePath = "/timestamp";

QJsonObject transaction(const QString &chain, const QString &id, const QByteArray &request,
                        const QByteArray &hash, const QString &explorer)
{
    return {{"BlockchainName", chain},
            {"TransactionID", id},
            {"EvidenceID", QString::fromLatin1(request)},
            {"SubmittedHash", QString::fromLatin1(hash)},
            {"ExplorerUrl", explorer}};
}

} // namespace

StampedFiles::StampedFiles(const QString &explorerPrefix, QObject *parent)
    : QObject(parent)
    , m_explorerPrefix(explorerPrefix)
{
    if (!m_service.listen())
        qFatal("the blockchain service could not listen");
    // A process-wide setting: building another StampedFiles replaces the address.
    SystemVars::GetInstance()->timestamp = m_service.url(QString::fromLatin1(ServicePath));
    connect(&m_service, &LocalHttpServer::requestReceived, this, &StampedFiles::answer);
    CaseFileStore::Context context = m_case.context();
    context.submitBlockchain = CaseFilesFixture::serviceCallback(nullptr);
    m_model.setContext(context, true);
}

bool StampedFiles::attach(const QString &name, Receipt receipt)
{
    const QString source = m_sources.filePath(name);
    if (!putFile(source, name.toUtf8()))
        return false;
    // Set before the attachment starts, since answer() reads it when the request comes in.
    m_receipt = receipt;
    QEventLoop wait;
    bool saved = false;
    // The loop is the context object of both connections, so the lambdas, which refer to locals,
    // are disconnected when attach() returns.
    connect(&m_model, &CaseFilesModel::operationFinished, &wait,
            [&](bool success) { saved = success; });
    // The model takes the next file once it is no longer busy.
    connect(&m_model, &CaseFilesModel::busyChanged, &wait, [&] {
        if (!m_model.busy())
            wait.quit();
    });
    if (!m_model.addFile(QUrl::fromLocalFile(source), QString(), false))
        return false;
    wait.exec();
    return saved;
}

// Answers the request that just arrived, about the request id and hash it sent.
void StampedFiles::answer()
{
    const LocalHttpServer::Request request = m_service.requests().constLast();
    const QByteArray id = request.header("X-RequestID");
    const QByteArray hash = request.header("X-Hash");
    QJsonObject body{{"Status", "ok"}};
    switch (m_receipt) {
    case Receipt::TwoChains:
        body["res0"] = transaction("Chain A", "ID-1", id, hash, m_explorerPrefix);
        body["res1"] = transaction("Chain B", "ID-2", id, hash, m_explorerPrefix);
        break;
    case Receipt::UnsafeAddresses: {
        const QUrl explorer(m_explorerPrefix);
        // A copy of the explorer's address, so that only the user info sets it apart.
        QUrl withUser = explorer;
        withUser.setUserInfo("reader:secret");
        body["res0"] = transaction("Chain A", "ID-1", id, hash, "file:///etc/");
        body["res1"] = transaction("Chain B", "ID-2", id, hash, "javascript:alert(1)//");
        body["res2"] = transaction("Chain C", "ID-3", id, hash, withUser.toString());
        break;
    }
    case Receipt::OtherHash:
        // A hash of 64 equal letters stands where the hash sent would be echoed.
        body["res0"] = transaction("Chain A", "ID-1", id, QByteArray(64, 'a'), m_explorerPrefix);
        break;
    }
    // Set from within the request's own signal, so the server has to look up the response after
    // emitting it.
    m_service.setResponse(ServicePath, 200, QJsonDocument(body).toJson(QJsonDocument::Compact),
                          {{"Content-Type", "application/json"}});
}
