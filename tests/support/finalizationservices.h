#pragma once

#include "localhttpserver.h"
#include "timestampservers.h"

#include <QObject>
#include <QString>
#include <QTemporaryDir>

// The outside services an evidence finalisation talks to, all on 127.0.0.1:
// the timestamp services (the RFC 3161 authority and the blockchain service)
// and the evidence report service, which answers with a small PDF. setUp()
// points the process at them, with a folder of its own as the current folder
// while it lives. They run on the thread that owns this object, so that
// thread must keep turning its event loop while a finalisation waits for them
// (the finalisation's own wait does).
class FinalizationServices : public QObject
{
    Q_OBJECT

public:
    static constexpr char ReportPath[] = "/evidence-report";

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

private:
    // Declared first so that the current folder is restored before it goes.
    QTemporaryDir m_folder;
    TimestampServers m_timestamps;
    LocalHttpServer m_reports;
};
