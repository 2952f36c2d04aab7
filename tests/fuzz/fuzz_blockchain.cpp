// The blockchain timestamp service's answer, as judged before it is kept,
// and a kept receipt as loaded again. Input: the answer text; the request id
// and digest are those of the seeds.
#include "fuzzinput.h"

#include "timestamping/blockchain.h"
#include "timestamping/blockchainreceipt.h"

#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    FuzzInput::silenceLogs();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromUtf8(FuzzInput::bytes(data, size));
    const bool accepted = BlockChainReceipt::accepts(
        text, QStringLiteral("A-1-req"),
        QStringLiteral("9f86d081884c7d659a2feaa0c55ad015a3bf4f1b2b0b822cd15d6c15b0f00a08"));
    BlockChain chain;
    chain.fromRaw(text);
    if (accepted && chain.transactions().isEmpty())
        std::abort();
    return 0;
}
