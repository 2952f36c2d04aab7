#pragma once

#include <QString>
#include <QWebEngineUrlRequestInfo>

class QUrl;

// What a review web view may load: the top document only from a file of the
// acquisition folder, the report or a preview copy of the temporary folder,
// compared by file identity (no link, ".." or second name leads out); inline
// data, the blank page and the engine's own pages (its PDF viewer). Nothing
// else: no network at all, no other scheme, no file as a page's subresource.
// An empty folder allows none of its files.
class ReviewUrlPolicy
{
public:
    ReviewUrlPolicy() = default;
    ReviewUrlPolicy(const QString &acquisitionFolder, const QString &reportFile,
                    const QString &previewFolder);

    bool allows(const QUrl &url, QWebEngineUrlRequestInfo::ResourceType type) const;
    // Whether a local path is one that a view may show as its page.
    bool allowsPage(const QString &path) const;

    QString acquisitionFolder() const;
    QString reportFile() const;
    QString previewFolder() const;

private:
    bool isAcquisitionFile(const QString &path) const;
    bool isReport(const QString &path) const;
    bool isPreviewCopy(const QString &path) const;

    QString m_acquisitionFolder;
    QString m_reportFile;
    QString m_previewFolder;
};
