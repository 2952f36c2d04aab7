/*
 * Builds a closed case's package in a staging folder, compresses it to a candidate file, publishes
 * that under the final name and then clears the sources. Control runs through run(), whose steps
 * return false to stop the closure. The loose inputs and the case folder are not cleaned until
 * validate() has passed, so a failure before that leaves them in place. The request is the shared
 * input of the steps, and m_commentError carries a comment failure from candidateAccepted() back
 * to run().
 */
#include "cases/casepackage/casepackageassembly.h"

#include "cases/casepackage/archivecandidatepublication.h"
#include "cases/casepackage/casefoldersweep.h"
#include "cases/casepackage/casezipcomment.h"
#include "cases/casepackage/caseviewersource.h"

#include "archive/bit7zwrapper.h"
#include "session/actionaudit.h"
#include "timestamping/ts.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonObject>
#include <QUuid>

namespace {

const QString Origin = QStringLiteral("program");

QString reason()
{
    return QStringLiteral("bool CasePackageAssembly::run(QString*)");
}

// A zero-byte file or a folder counts as missing, which catches an output that was created but
// never filled.
bool isFilledFile(const QString &path)
{
    const QFileInfo info(path);
    return info.isFile() && info.size() > 0;
}

} // namespace

CasePackageAssembly::CasePackageAssembly(CasePackageRequest request, StatusSink status)
    : m_request(std::move(request)), m_status(std::move(status))
{
}

QString CasePackageAssembly::stagingFolder() const
{
    return m_request.tempFolder + QLatin1Char('/') + m_request.stagingName;
}

// The path goes to the log only, while the window gets the general status text. The result is
// false in every case so that callers can return the call itself.
bool CasePackageAssembly::fail(const char *log, const QString &path, const QString &status)
{
    qCritical().noquote() << log << path;
    m_status(status);
    return false;
}

// The case report is required only when the closure made one.
QStringList CasePackageAssembly::requiredInputs() const
{
    QStringList inputs{m_request.innerArchive, m_request.summary};
    if (!m_request.reportPdf.isEmpty())
        inputs << m_request.reportPdf << m_request.reportJson;
    return inputs;
}

bool CasePackageAssembly::requiredInputsPresent()
{
    for (const QString &path : requiredInputs()) {
        if (!isFilledFile(path))
            return fail("Case package creation stopped because a required file is missing", path,
                        tr("Case package creation failed. Source files were preserved."));
    }
    return true;
}

// Required files are listed without a check, since requiredInputsPresent() has already run;
// optional ones are added only when they exist as files. The request, its text form and the
// response go in together, and only if the timestamp pair is complete.
QStringList CasePackageAssembly::packageInputs() const
{
    QStringList inputs = requiredInputs();
    QStringList optional;
    if (m_request.timestamped
        && TS::timestampArtifactPairState(m_request.tsq, m_request.tsr)
               == TimestampArtifactPairState::Complete)
        optional << m_request.tsq << m_request.tsq + QStringLiteral("_text") << m_request.tsr;
    // The suffix is appended to the folder's own path, so for "/u/C1" this is
    // "/u/C1-summary-json-timestamp.json", beside the folder and not inside it.
    optional << m_request.tsRar
             << m_request.caseFolder + QStringLiteral("-summary-json-timestamp.json");
    for (const QString &path : optional) {
        if (!path.isEmpty() && QFileInfo(path).isFile())
            inputs << path;
    }
    return inputs;
}

// The whole staging folder is compressed later, so anything left from an earlier run would end up
// in the package. If the old folder cannot be removed, the assembly stops.
bool CasePackageAssembly::prepareStaging()
{
    const QString staging = stagingFolder();
    const bool cleared = !QFileInfo::exists(staging)
                         || removeStorageArtifact(staging,
                                                  QStringLiteral("closeCase_temporary_package_cleanup"),
                                                  true, Origin);
    if (!cleared || !QDir().mkpath(staging))
        return fail("Case package temporary directory could not be prepared", staging,
                    tr("Case package creation failed. Source files were preserved."));
    return true;
}

// Having no usable version is not an error, and the package is then made without the viewer. A
// path whose ZIP is absent or cannot be extracted does stop the closure, because localCopy() may
// return a path even when its download failed.
bool CasePackageAssembly::addViewer()
{
    if (!m_request.addViewer)
        return true;
    const QString viewer = CaseViewerSource(m_request.contentBase, m_request.appDataDir).localCopy();
    if (viewer.isEmpty())
        return true;
    Bit7zWrapper archives(QString{});
    if (archives.extractDirectory(viewer, stagingFolder(), QString(), {}))
        return true;
    removeStaging();
    return fail("Case package creation stopped because the requested viewer could not be extracted",
                viewer, tr("Case package creation failed. Source files were preserved."));
}

// Inputs land side by side under their bare file names. QFile::copy does not overwrite, so two
// inputs with the same name, or one that matches a file from the viewer, make this step fail.
bool CasePackageAssembly::copyInputs(const QStringList &inputs)
{
    for (const QString &input : inputs) {
        const QString target = stagingFolder() + QLatin1Char('/') + QFileInfo(input).fileName();
        if (!QFile::copy(input, target)) {
            qCritical().noquote() << "Case package creation stopped because an input could not be copied"
                                  << input << target;
            removeStaging();
            m_status(tr("Case package creation failed. Source files were preserved."));
            return false;
        }
    }
    return true;
}

// The candidate is tested once after compression and again after the comment step, because that
// step rewrites the end of the ZIP. An empty password means an unencrypted package here and in the
// tests.
bool CasePackageAssembly::candidateAccepted(const QString &candidate)
{
    Bit7zWrapper archives(QString{});
    const auto progress = [this](quint64 percent) {
        m_status(tr("Compressing Case\n%1%").arg(percent));
        return true;
    };
    if (!archives.compressDirectory(stagingFolder(), candidate, m_request.password, progress)
        || !isFilledFile(candidate) || !archives.testArchive(candidate, m_request.password))
        return false;
    if (m_request.comment.isEmpty())
        return true;
    QString error;
    bool restored = false;
    if (CaseZipComment::appendToFreshArchive(candidate, m_request.comment, &error, &restored))
        return archives.testArchive(candidate, m_request.password);
    qWarning().noquote() << "Final case ZIP comment could not be written" << candidate << error
                         << "original ZIP preserved:" << restored;
    m_commentError = error;
    // A comment failure alone does not refuse the package: if the earlier bytes are back and the
    // ZIP still tests well, it is accepted without a comment. Otherwise publish() discards the
    // candidate.
    return restored && archives.testArchive(candidate, m_request.password);
}

// Takes the outcome of publish(), which reports no status itself, so that a failed compression
// also reaches the window. The loose inner archive is tested as well as the package, because it is
// about to be removed.
bool CasePackageAssembly::validate(bool published)
{
    const QString package = m_request.packagePath;
    if (!published || !isFilledFile(package))
        return fail("Case package compression failed; source files were preserved", package,
                    tr("Case package creation failed. Source files were preserved."));
    Bit7zWrapper archives(QString{});
    if (!archives.testArchive(m_request.innerArchive, QString())
        || !archives.testArchive(package, m_request.password))
        return fail("Case package validation failed; source files were preserved", package,
                    tr("Case package validation failed. Source files were preserved."));
    return true;
}

void CasePackageAssembly::removeStaging()
{
    removeStorageArtifact(stagingFolder(), reason(), true, Origin);
}

// The summary is not in this list. The working folder goes last, after the single files, and a
// removal that fails does not undo the closure.
void CasePackageAssembly::removeLooseInputs()
{
    const QString tsqText = m_request.tsq + QStringLiteral("_text");
    for (const QString &path : {m_request.innerArchive, m_request.reportPdf, m_request.reportJson,
                                m_request.tsq, m_request.tsr, tsqText}) {
        if (!path.isEmpty() && QFileInfo::exists(path))
            removeStorageArtifact(path, reason(), false, Origin);
    }
    if (!m_request.workingFolder.isEmpty() && QFileInfo::exists(m_request.workingFolder))
        removeStorageArtifact(m_request.workingFolder, reason(), true, Origin);
}

// The package is written under a unique name next to its destination, such as
// "C1.zip.creating-<uuid>", so an unfinished ZIP never carries the final name. A candidate that
// was refused or could not be published is deleted here.
bool CasePackageAssembly::publish()
{
    const QString candidate = m_request.packagePath + QStringLiteral(".creating-")
                              + QUuid::createUuid().toString(QUuid::WithoutBraces);
    const bool accepted = candidateAccepted(candidate);
    const bool published =
        accepted && publishArchiveCandidate(candidate, m_request.packagePath, m_request.tempFolder);
    if (!published && QFileInfo::exists(candidate))
        removeStorageArtifact(candidate, reason(), false, Origin);
    return published;
}

// QFile::copy refuses an existing destination, which therefore shows up as a failed copy with its
// error. The audit line is written for both outcomes.
bool CasePackageAssembly::copyCaseArchive(const QString &source, const QString &destination)
{
    QFile file(source);
    const bool copied = file.copy(destination);
    QJsonObject audit = identifiersFromPath(source);
    audit.insert(QStringLiteral("artifact"), QFileInfo(source).fileName());
    audit.insert(QStringLiteral("destinationArtifact"), QFileInfo(destination).fileName());
    audit.insert(QStringLiteral("result"), copied ? QStringLiteral("copied") : QStringLiteral("failed"));
    if (!copied) {
        audit.insert(QStringLiteral("error"), file.errorString());
        qWarning().noquote() << "Additional case archive copy failed:" << file.errorString();
    }
    writeActionAudit(QStringLiteral("case_archive_copy_finished"), audit);
    return copied;
}

bool CasePackageAssembly::run(QString *warning)
{
    // The order matters: staging must be emptied before the viewer and the inputs go in, and the
    // chain stops at the first step that fails.
    if (!requiredInputsPresent() || !prepareStaging() || !addViewer()
        || !copyInputs(packageInputs()))
        return false;
    const bool published = publish();
    // Staging is dropped whether or not publishing worked, since the candidate has already been
    // built from it.
    removeStaging();
    if (!validate(published))
        return false;
    if (!m_commentError.isEmpty() && warning)
        *warning = m_commentError;
    m_status(tr("Cleaning up..."));
    // The result is ignored on purpose of the flow below: a failed extra copy is logged and
    // audited, but the case still closes.
    if (!m_request.copyFolder.isEmpty())
        copyCaseArchive(m_request.packagePath, m_request.copyFolder + QLatin1Char('/')
                                                   + QFileInfo(m_request.packagePath).fileName());
    removeLooseInputs();
    CaseFolderSweep::sweep(m_request.caseFolder);
    return true;
}
