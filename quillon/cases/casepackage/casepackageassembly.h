#pragma once

#include <QByteArray>
#include <QCoreApplication>
#include <QString>
#include <QStringList>

#include <functional>

// What a closure hands to the assembly of its package.
struct CasePackageRequest
{
    QString caseFolder;    // <user folder>/<case id>
    QString packagePath;   // <case folder>.zip
    QString tempFolder;    // the storage's temporary folder, also the backup folder
    QString stagingName;   // the session's case identifier
    QString innerArchive;  // <working folder>/<case id>-archive.zip
    QString summary;
    QString reportPdf;     // empty: the optional case report was not made
    QString reportJson;
    bool timestamped = false;
    QString tsq;
    QString tsr;
    QString tsRar;         // the installation's extra file; taken when it exists
    QString workingFolder;
    QString password;      // empty: the package is not encrypted
    QByteArray comment;    // empty: no comment is written
    bool addViewer = false;
    QString contentBase;   // the content service's base address
    QString appDataDir;    // holds the viewer cache
    QString copyFolder;    // empty: no additional copy
};

// Packs, comments, publishes and validates a closed case's package, then
// removes what now lives only inside it. Runs on a pool thread; the status
// sink is its only way to the window and must hand the text on to the main
// thread itself.
class CasePackageAssembly
{
    Q_DECLARE_TR_FUNCTIONS(CasePackageAssembly)

public:
    using StatusSink = std::function<void(const QString &)>;

    CasePackageAssembly(CasePackageRequest request, StatusSink status);

    // True when the package is published and validated; the case is then
    // closed. `warning` is replaced by the comment writer's reason when the
    // package stays without its comment.
    bool run(QString *warning);

    // The additional copy with its audit line; an existing file is kept.
    static bool copyCaseArchive(const QString &source, const QString &destination);

private:
    QStringList requiredInputs() const;
    bool requiredInputsPresent();
    QStringList packageInputs() const;
    bool prepareStaging();
    bool addViewer();
    bool copyInputs(const QStringList &inputs);
    bool candidateAccepted(const QString &candidate);
    bool publish();
    bool validate(bool published);
    void removeLooseInputs();
    void removeStaging();
    bool fail(const char *log, const QString &path, const QString &status);

    QString stagingFolder() const;

    CasePackageRequest m_request;
    StatusSink m_status;
    QString m_commentError; // why the published package lacks its comment
};
