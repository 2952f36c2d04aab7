/*
 * Keeps the four strings of one transaction as plain property storage: getters return values, and
 * each setter stores first and signals second, so a directly connected slot that calls the getter
 * reads the new text.
 */
#include "blockchaininfo.h"

BlockChainInfo::BlockChainInfo(const QString &name, const QString &id, const QString &url,
                               const QString &submittedHash, QObject *parent)
    : QObject(parent)
    , m_submittedHash(submittedHash)
    , m_name(name)
    , m_id(id)
    , m_url(url)
{
}

BlockChainInfo::~BlockChainInfo() = default;

QString BlockChainInfo::name() const
{
    return m_name;
}

QString BlockChainInfo::id() const
{
    return m_id;
}

QString BlockChainInfo::url() const
{
    return m_url;
}

QString BlockChainInfo::submittedHash() const
{
    return m_submittedHash;
}

void BlockChainInfo::setName(const QString &name)
{
    // Setting "a" over "a" skips the assignment but still emits, so a slot on nameChanged must not
    // call setName on the same object.
    if (m_name != name)
        m_name = name;
    emit nameChanged();
}

void BlockChainInfo::setId(const QString &id)
{
    if (m_id != id)
        m_id = id;
    emit idChanged();
}

void BlockChainInfo::setUrl(const QString &url)
{
    if (m_url != url)
        m_url = url;
    emit urlChanged();
}

void BlockChainInfo::setSubmittedHash(const QString &submittedHash)
{
    if (m_submittedHash != submittedHash)
        m_submittedHash = submittedHash;
    emit submittedHashChanged();
}
