#pragma once

#include <QString>

// What a check of the store throws; the public operation that ran it turns
// the message into its error, so none leaves the store.
namespace CaseFileStore {

class Failure
{
public:
    explicit Failure(QString message) : m_message(std::move(message)) {}
    const QString &message() const { return m_message; }

private:
    QString m_message;
};

} // namespace CaseFileStore
