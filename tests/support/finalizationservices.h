#pragma once

#include "localhttpserver.h"
#include "testtsa.h"

#include <QObject>
#include <QString>
#include <QTemporaryDir>

// The outside services an evidence finalisation talks to, all on 127.0.0.1:
// the RFC 3161 time-stamp authority, the blockchain timestamp service (which
// answers with a receipt for the hash it was sent) and the evidence report
// service (which answers with a small PDF). setUp() points the process at
// them and makes a folder with the authority's tools in "ts" the current
// folder, where the default time-stamp requests look for them; the previous
// current folder is restored on destruction. They run on the thread that
// owns this object, so that thread must keep turning its event loop while a
// finalisation waits for them (the finalisation's own wait does).
class FinalizationServices : public QObject
{
    Q_OBJECT

public:
    static constexpr char ChainPath[] = "/timestamp";
    static constexpr char ReportPath[] = "/evidence-report";

    FinalizationServices();
    ~FinalizationServices() override;

    bool setUp();

    TestTsa &tsa();
    LocalHttpServer &chain();
    LocalHttpServer &reports();
    // Failing, the report service answers with an error status instead of a
    // PDF.
    void setReportsFailing(bool failing);

    // True when "openssl ts -verify" accepts reply for data with the
    // authority's CA.
    bool verifiesTimestamp(const QString &data, const QString &reply) const;

    // Requests the three services received so far, together.
    int requestCount() const;

private:
    void answerChain();

    TestTsa m_tsa;
    LocalHttpServer m_chain;
    LocalHttpServer m_reports;
    QTemporaryDir m_folder;
    QString m_previousFolder;
};
