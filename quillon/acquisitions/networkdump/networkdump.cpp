/*
 * Records an acquisition's network traffic with tshark for as long as the object lives. The
 * constructor lists the interfaces with dumpcap, whose end starts the capture, and waits in a
 * local event loop until the capture has settled or failed. The destructor ends the capture and
 * then judges it by the capture file alone: an empty or absent file is a failure. Error texts from
 * both programs gather in m_errorText, which matters for the report only in that case.
 */
#include "acquisitions/networkdump/networkdump.h"

#include "acquisitions/networkdump/captureinterfaces.h"
#include "platform/settings/configuration.h"

#include "foundation/childprocessenvironment.h"
#include "foundation/toolprocess.h"
#include "session/acquisition.h"
#include "session/storage.h"

#include <QDebug>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QMetaEnum>
#include <QTextStream>
#include <QTimer>

namespace {

QString errorName(QProcess::ProcessError error)
{
    return QString::fromLatin1(QMetaEnum::fromType<QProcess::ProcessError>().valueToKey(error));
}

} // namespace

// Returns only after the wait for the capture, during which other events of the thread are
// handled. The acquisition may be null; storage and settings are used unchecked.
NetworkDump::NetworkDump(Storage *storage, Configuration *settings, SessionInfo * /*session*/,
                         Acquisition *acquisition)
    : QObject(nullptr), m_acquisition(acquisition),
      m_captureProcess(std::make_unique<ToolProcess>()),
      m_enumerationProcess(std::make_unique<ToolProcess>()), m_enabled(settings->tsharkEnabled),
      m_program(settings->tsharkPath)
{
    if (!m_enabled) {
        // Asked for by the acquisition, switched off for the machine: the
        // report and the acquisition's end say which.
        if (m_acquisition)
            m_acquisition->setNetworkDumpFailure(
                tr("the network capture is turned off in the settings (network.tshark)"));
        return;
    }
    // The folder must exist before the capture file is created in it.
    QDir().mkpath(storage->ArtifactsNetworkTSharkDirecotry());
    m_captureFile = storage->ArtifactsNetworkTSharkPCAPNGFile();
    m_captureLog = storage->ArtifactsNetworkTSharkLogFile();
    m_errorsFile = storage->AcquisitionErrorsFile();
    // Connected before anything starts, because a program that can't run may report its error from
    // within start().
    connectProcesses();
    startEnumeration();
    waitUntilStarted();
}

NetworkDump::~NetworkDump()
{
    qDebug() << "stopping NetworkDump";
    if (m_enabled) {
        // The capture has to end before the file is measured: tshark may still be writing, and its
        // last error output arrives during this wait.
        stopCapture();
        if (!captureFileHoldsData()) {
            reportFailedCapture();
            if (m_acquisition)
                m_acquisition->setNetworkDumpFailure(failureReason());
        }
    }
    // Cuts the slots off before the members are destroyed, so that no late process signal reaches
    // a half-destroyed object.
    m_enumerationProcess->disconnect(this);
    m_captureProcess->disconnect(this);
}

void NetworkDump::connectProcesses()
{
    connect(m_captureProcess.get(), &QProcess::finished, this, &NetworkDump::onCaptureFinished);
    connect(m_captureProcess.get(), &QProcess::errorOccurred, this, &NetworkDump::onCaptureError);
    // started only says that the program was launched; the start counts as settled StartedDelayMs
    // later. With this object as context, the timer's call is dropped if the object is gone by
    // then.
    connect(m_captureProcess.get(), &QProcess::started, this,
            [this] { QTimer::singleShot(StartedDelayMs, this, &NetworkDump::settleStart); });
    connect(m_enumerationProcess.get(), &QProcess::finished, this,
            &NetworkDump::onEnumerationFinished);
    connect(m_enumerationProcess.get(), &QProcess::errorOccurred, this,
            &NetworkDump::onEnumerationError);
}

void NetworkDump::startEnumeration()
{
    // dumpcap is taken from tshark's own folder: "/usr/bin/tshark" gives "/usr/bin/dumpcap".
    const QString program = QFileInfo(m_program).absolutePath()
                            + QStringLiteral("/dumpcap");
    m_enumerationProcess->setProcessEnvironment(ChildProcessEnvironment::sanitized());
    m_enumerationProcess->start(program, {QStringLiteral("-D")});
}

// Ends when the capture runs or its program fails, at the latest after the
// limit, so an acquisition never hangs on a capture that does not start.
void NetworkDump::waitUntilStarted()
{
    // A program that cannot run at all fails already inside start().
    if (m_startSettled)
        return;
    // Three things end this loop: the settled start, an error of the capture process, or the time
    // limit. An enumeration error doesn't end it, since the capture can still follow.
    QEventLoop loop;
    connect(this, &NetworkDump::tsharkStarted, &loop, &QEventLoop::quit);
    connect(m_captureProcess.get(), &QProcess::errorOccurred, &loop, &QEventLoop::quit);
    QTimer limit;
    limit.setSingleShot(true);
    connect(&limit, &QTimer::timeout, &loop, [&loop] {
        qWarning() << "Network capture not running after" << StartWaitLimitMs << "ms";
        loop.quit();
    });
    limit.start(StartWaitLimitMs);
    loop.exec();
}

void NetworkDump::settleStart()
{
    // The flag outlasts the signal, for a waitUntilStarted() that would otherwise come too late to
    // hear it.
    m_startSettled = true;
    emit tsharkStarted();
}

void NetworkDump::onEnumerationFinished(int exitCode, QProcess::ExitStatus exitStatus)
{
    qInfo() << "dumpProcess finished";
    qInfo() << "exitCode: " << exitCode << " exitStatus: " << exitStatus;
    qInfo().noquote() << m_enumerationProcess->readAllStandardError();
    // The exit code is only logged. With an empty listing the capture still starts, but without
    // "-ni" arguments, which leaves the choice of interface to tshark.
    const CaptureInterfaces interfaces(m_enumerationProcess->readAllStandardOutput());
    qInfo() << "Network interfaces:" << interfaces.lines() << interfaces.lines().size();
    if (!interfaces.skipped().isEmpty())
        qInfo() << "Network interfaces not captured (no kernel network interface, or down):"
                << interfaces.skipped();
    startCapture(interfaces);
}

void NetworkDump::onEnumerationError(QProcess::ProcessError error)
{
    qCritical().noquote() << "Network interface enumeration failed; error=" + errorName(error)
                          << m_enumerationProcess->errorString();
    appendError(QStringLiteral("Network interface enumeration failed; error=%1 %2")
                    .arg(errorName(error), m_enumerationProcess->errorString()));
    appendError(QString::fromLocal8Bit(m_enumerationProcess->readAllStandardError()));
    qCritical().noquote() << m_errorText;
    // No listing follows a program that never ran: the capture starts without
    // one and reports its own failure.
    if (error == QProcess::FailedToStart)
        startCapture(CaptureInterfaces(QByteArray()));
}

void NetworkDump::startCapture(const CaptureInterfaces &interfaces)
{
    // Opening for writing creates the file or empties an existing one, so any size found at the
    // end comes from this capture. A failure here is only a warning; tshark still gets its try.
    QFile empty(m_captureFile);
    if (!empty.open(QIODevice::WriteOnly))
        qWarning() << "Unable to create the capture file" << m_captureFile << empty.errorString();
    empty.close();
    const QStringList arguments = QStringList{QStringLiteral("--log-level"),
                                              QStringLiteral("message"),
                                              QStringLiteral("--log-file"),
                                              m_captureLog,
                                              QStringLiteral("-w"),
                                              m_captureFile}
                                  + interfaces.captureArguments();
    qInfo() << "Network capture arguments:" << arguments;
    m_captureProcess->setProcessEnvironment(ChildProcessEnvironment::sanitized());
    m_captureProcess->start(m_program, arguments);
    // Recorded whether or not the program could start. The arguments are joined by plain blanks
    // without quoting, so the text can't be split back reliably when a path contains blanks.
    if (m_acquisition)
        m_acquisition->setNetworkDumpCommand(m_program + QLatin1Char(' ')
                                             + arguments.join(QLatin1Char(' ')));
}

void NetworkDump::onCaptureFinished(int exitCode, QProcess::ExitStatus exitStatus)
{
    qInfo() << "tsharkProcess finished";
    qInfo() << "exitCode: " << exitCode << " exitStatus: " << exitStatus;
    qInfo().noquote() << m_captureProcess->readAllStandardOutput();
    // tshark also writes ordinary progress messages to standard error, so text here doesn't prove
    // a failure; it becomes the failure reason only when the capture file stays empty.
    const QString errors = QString::fromLocal8Bit(m_captureProcess->readAllStandardError());
    if (errors.isEmpty())
        return;
    appendError(errors);
    qCritical().noquote() << errors;
}

void NetworkDump::onCaptureError(QProcess::ProcessError error)
{
    // Set for an error that comes before the waiting loop exists; once the loop runs, its own
    // connection to errorOccurred ends it.
    m_startSettled = true;
    qCritical().noquote() << "Network capture process failed; error=" + errorName(error)
                          << m_captureProcess->errorString();
    appendError(QStringLiteral("Network capture process failed; error=%1 %2")
                    .arg(errorName(error), m_captureProcess->errorString()));
    // After a crash QProcess emits errorOccurred before finished. Reading drains the channel here,
    // so onCaptureFinished doesn't append the same output again.
    appendError(QString::fromLocal8Bit(m_captureProcess->readAllStandardError()));
    qCritical().noquote() << m_errorText;
}

// One error per line, in the order they came.
void NetworkDump::appendError(const QString &text)
{
    // Blank text adds no separator: "a", then " \n", then "b" gives "a" and "b" on two lines with
    // no empty one between. Line breaks inside a text are kept.
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return;
    if (!m_errorText.isEmpty())
        m_errorText += QLatin1Char('\n');
    m_errorText += trimmed;
}

// Killing at once would lose what the program still buffers and leave the
// file without its closing blocks: it gets the chance to finish first.
void NetworkDump::stopCapture()
{
    if (m_enumerationProcess->state() != QProcess::NotRunning) {
        // Disconnecting must precede the kill: the finished signal would otherwise call
        // startCapture() in the middle of stopping. A capture cut off this early has no file and
        // is reported as failed.
        m_enumerationProcess->disconnect(this);
        m_enumerationProcess->kill();
        m_enumerationProcess->waitForFinished(-1);
    }
    if (m_captureProcess->state() == QProcess::NotRunning)
        return;
    m_captureProcess->terminate();
    // The capture's slots stay connected, so onCaptureFinished runs inside this wait and
    // m_errorText is complete before the destructor asks for the failure reason.
    if (m_captureProcess->waitForFinished(TerminateWaitMs))
        return;
    qWarning() << "Network capture did not end within" << TerminateWaitMs << "ms; killed";
    m_captureProcess->kill();
    m_captureProcess->waitForFinished(-1);
}

bool NetworkDump::captureFileHoldsData() const
{
    const QFileInfo file(m_captureFile);
    // Existence alone proves nothing, since startCapture() creates the file empty.
    return file.exists() && file.size() > 0;
}

QString NetworkDump::failureReason() const
{
    // Collected errors take precedence; the general sentence covers a program that ended silently,
    // so the reason is never empty.
    if (!m_errorText.isEmpty())
        return m_errorText;
    return tr("%1 wrote no data and reported no error").arg(QFileInfo(m_program).fileName());
}

void NetworkDump::reportFailedCapture() const
{
    QFile errors(m_errorsFile);
    // Append keeps the entries already in the acquisition's errors file.
    if (!errors.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text)) {
        qCritical() << "Unable to write the errors file" << m_errorsFile << errors.errorString();
        return;
    }
    // Declared after the file, the stream is destroyed first and flushes its text while the file
    // is still open.
    QTextStream stream(&errors);
    stream << tr("PCAP Error: due to unknown technical reasons, the Network traffic dump was "
                 "not done during the acquisition")
           << QStringLiteral("  ") << m_errorText;
}
