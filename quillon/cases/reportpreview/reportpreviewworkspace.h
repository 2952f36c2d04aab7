#pragma once

#include <QString>
#include <QTemporaryDir>

// The private folder in the system temporary folder where report previews
// are rendered; whatever is left of it goes when the last reference does.
class ReportPreviewWorkspace
{
public:
    ReportPreviewWorkspace();

    // False when the folder could not be created.
    bool isValid() const { return m_dir.isValid(); }
    QString path() const { return m_dir.path(); }
    // Removes the folder with everything in it; true once it is gone.
    bool remove();

private:
    Q_DISABLE_COPY_MOVE(ReportPreviewWorkspace)

    QTemporaryDir m_dir;
};
