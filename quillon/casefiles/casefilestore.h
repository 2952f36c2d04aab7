#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

// The store of a case's attachments, in the folder "files" of the case.
class CaseFileStore
{
public:
    // The case every case-file operation works in.
    struct Context
    {
        QString caseDirectory; // absolute
        QString caseId;
        QString investigator; // display name
        // Request id, hash text, file path, output base path -> the receipt
        // bytes; empty when there is none.
        std::function<QByteArray(const QString &, const QString &, const QString &,
                                 const QString &)>
            submitBlockchain;
    };
};
