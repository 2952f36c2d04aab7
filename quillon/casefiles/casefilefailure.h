#pragma once

#include <QString>

// What a check of the store throws; the public operation that ran it turns
// the message into its error, so none leaves the store.
class CaseFileFailure
{
public:
    explicit CaseFileFailure(QString message) : m_message(std::move(message)) {}
    const QString &message() const { return m_message; }

private:
    QString m_message;
};
