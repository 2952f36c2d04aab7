#pragma once

#include "localhttpserver.h"
#include "testtsa.h"

#include <QObject>
#include <QString>

// The two timestamp services of an evidence on 127.0.0.1: the test authority
// as the default RFC 3161 authority (its tools in "ts" of the work folder,
// made the current folder) and a blockchain service that answers as chosen.
class TimestampServers : public QObject
{
    Q_OBJECT

public:
    enum class ChainAnswer {
        Accept,       // a receipt about the very request and hash
        SlowAccept,   // the same, 4 s late
        ServerError,  // 500
        WrongHash,    // a receipt about another hash
        EmptySuccess, // 200 without a receipt
        NeverAnswer,
    };

    static constexpr int SlowAnswerMs = 4000;

    TimestampServers();
    ~TimestampServers() override;

    // Starts both services and points the process's defaults at them.
    bool setUp(const QString &workFolder);
    void setChainAnswer(ChainAnswer answer);
    TestTsa &tsa();
    LocalHttpServer &chain();

    // openssl's own verdict on the reply, with the authority's CA.
    bool verifiedByOpenssl(const QString &data, const QString &reply) const;

private:
    void answerChain();

    TestTsa m_tsa;
    LocalHttpServer m_chain;
    ChainAnswer m_answer = ChainAnswer::Accept;
    QString m_previousFolder;
};
