#pragma once

#include <QDialog>
#include <QString>

#include <functional>

class QLabel;

// Tells the user that a crash was archived: which program closed, whether a
// memory dump was captured, where the archive lies and that it may hold
// sensitive data. "Open folder" shows the archive's folder and keeps the
// notice open; OK, Escape or closing the window ends it.
class CrashNoticeDialog : public QDialog
{
    Q_OBJECT

public:
    using OpenFolderAction = std::function<bool(const QString &)>;

    CrashNoticeDialog(const QString &programName, const QString &archivePath, bool hasDump,
                      const OpenFolderAction &openFolder, QWidget *parent = nullptr);

    QString content() const;

    // "sablonet-browser" gives "Sablonet browser".
    static QString programName(const QString &executable);
    static QString contentText(const QString &programName, const QString &archivePath,
                               bool hasDump);
    // Opens the archive's folder; refuses anything but an existing ".zip" file
    // reached without links.
    static bool showInFileManager(const QString &archivePath);

    // Makes an application object with a display and shows the notice modally;
    // without a display the notice is only logged.
    static void showCrashCapturedMessage(int &argc, char **argv, const QString &archivePath,
                                         bool hasDump);

signals:
    void openFolderFailed();

private:
    void openFolder();

    QString m_archivePath;
    OpenFolderAction m_openFolder;
    QLabel *m_content = nullptr;
};
