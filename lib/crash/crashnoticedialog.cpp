/*
 * Shows the crash notice as a modal window, or logs the archive path where no display is
 * configured. The static entry point creates the application object and the dialog, and passes in
 * showInFileManager as the folder action. Keeping that action a parameter lets the dialog run with
 * a different one; its boolean result decides whether a warning appears.
 */
#include "crash/crashnoticedialog.h"

#include "crash/crashfiles.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QStyle>
#include <QUrl>
#include <QVBoxLayout>

CrashNoticeDialog::CrashNoticeDialog(const QString &program, const QString &archivePath,
                                     bool hasDump, const OpenFolderAction &openFolder,
                                     QWidget *parent)
    : QDialog(parent)
    , m_archivePath(archivePath)
    , m_openFolder(openFolder)
{
    setWindowTitle(tr("%1 diagnostic report").arg(program));
    setWindowFlag(Qt::WindowStaysOnTopHint);
    m_content = new QLabel(contentText(program, archivePath, hasDump), this);
    m_content->setWordWrap(true);
    m_content->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto *icon = new QLabel(this);
    icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxCritical).pixmap(32, 32));
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    QPushButton *open = buttons->addButton(tr("Open folder"), QDialogButtonBox::ActionRole);
    // Buttons in a dialog are auto-default otherwise, and Enter would then trigger this one while
    // it has the focus. Now Enter goes to OK.
    open->setAutoDefault(false);
    buttons->button(QDialogButtonBox::Ok)->setDefault(true);
    // A button with ActionRole makes the box emit neither accepted nor rejected, so it needs its
    // own connection and a click does not close the dialog.
    connect(open, &QPushButton::clicked, this, &CrashNoticeDialog::openFolder);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    auto *text = new QHBoxLayout;
    text->addWidget(icon, 0, Qt::AlignTop);
    text->addWidget(m_content, 1);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(text);
    layout->addWidget(buttons);
}

QString CrashNoticeDialog::content() const
{
    return m_content->text();
}

QString CrashNoticeDialog::programName(const QString &executable)
{
    // Only the last suffix is cut: "/opt/my-tool.bin" becomes "my tool" and then "My tool".
    QString name = QFileInfo(executable).completeBaseName().replace(QLatin1Char('-'),
                                                                    QLatin1Char(' '));
    // An empty name has no first character to read.
    if (!name.isEmpty())
        name[0] = name.at(0).toUpper();
    return name;
}

QString CrashNoticeDialog::contentText(const QString &program, const QString &archivePath,
                                       bool hasDump)
{
    const QString detail =
        hasDump ? tr("A diagnostic report with a process memory dump was saved locally.")
                : tr("A diagnostic report was saved locally, but a process memory dump could "
                     "not be captured. The report records this limitation.");
    // All three values go into one arg() call, which replaces them in a single pass. A "%1" inside
    // the path is therefore left as it is.
    return tr("%1 closed unexpectedly. %2\n\nCrash report:\n%3\n\nThis ZIP may contain "
              "sensitive data. Send it only to trusted support.")
        .arg(program, detail, QDir::toNativeSeparators(archivePath));
}

bool CrashNoticeDialog::showInFileManager(const QString &archivePath)
{
    const QFileInfo info(archivePath);
    if (!info.isAbsolute() || !info.isFile()
        || !archivePath.endsWith(QLatin1String(".zip"), Qt::CaseInsensitive)
        || !CrashFiles::isSafePathUnder(info.path(), archivePath) || info.isSymLink())
        return false;
    // Opens the containing folder, not the ZIP itself, so no archive program is started.
    return QDesktopServices::openUrl(QUrl::fromLocalFile(info.path()));
}

// The notice stays open whatever the outcome.
void CrashNoticeDialog::openFolder()
{
    // An empty action is treated like a failed one; calling an empty std::function would throw.
    if (m_openFolder && m_openFolder(m_archivePath))
        return;
    // Emitted before the warning, which blocks until the user closes it.
    emit openFolderFailed();
    QMessageBox::warning(this, tr("Open folder"),
                         tr("Could not show the crash report in the file manager.\n\n%1")
                             .arg(QDir::toNativeSeparators(m_archivePath)));
}

void CrashNoticeDialog::showCrashCapturedMessage(int &argc, char **argv,
                                                 const QString &archivePath, bool hasDump)
{
    // A variable set to an empty string counts as missing. One of the three is enough to go on,
    // for example QT_QPA_PLATFORM=offscreen. The test must precede QApplication, which aborts the
    // process when it finds no usable platform.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY")
        && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")) {
        qWarning().noquote() << "Crash report saved (no display for the notice):" << archivePath;
        return;
    }
    // Must exist before the first widget and outlive it; declared first, it is destroyed last. The
    // monitor runs from the same executable as the program that crashed, so its own file name
    // gives the right program name.
    QApplication application(argc, argv);
    CrashNoticeDialog dialog(programName(QCoreApplication::applicationFilePath()), archivePath,
                             hasDump, &CrashNoticeDialog::showInFileManager);
    dialog.exec();
}
