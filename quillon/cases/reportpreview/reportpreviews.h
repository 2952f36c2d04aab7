#pragma once

#include <QObject>
#include <QSharedPointer>
#include <QString>
#include <QUrl>
#include <QVariantMap>

class ReportPreviewWorkspace;

// The report customisation page's previews: PDFs of the acquisition (0) and
// the evidence report (1) rendered into a private workspace, the check that
// a URL coming back from the page names the current preview of its category
// and nothing else, opening and saving that preview, and discarding the
// workspace. Main thread; the save dialog's own loop may clear the previews,
// which the save notices afterwards.
class ReportPreviews : public QObject
{
    Q_OBJECT

public:
    explicit ReportPreviews(QObject *parent = nullptr);
    ~ReportPreviews() override;

    // The local file URL of a new preview, or an empty URL; removalReason
    // goes into the audit records of a failed rendering's removal.
    QUrl render(int category, const QVariantMap &values, const QString &removalReason);
    // Empty on success, else the message for the page.
    QString open(int category, const QUrl &fileUrl) const;
    // Empty on success or when the investigator cancelled, else the message.
    QString save(int category, const QUrl &fileUrl);
    void clear();

    // The canonical path of the current preview of that category that the
    // URL names, or the empty text.
    QString resolve(int category, const QUrl &fileUrl) const;

private:
    static bool isCategory(int category);
    static bool isInside(const QString &folder, const QString &path);
    QString destinationPath(const QString &chosen, const QString &workspace) const;
    static bool copyAtomically(const QString &source, const QString &destination);
    // Tries at once when attempts is 5, else after 200 ms; one try less each time.
    void removeWorkspace(const QSharedPointer<ReportPreviewWorkspace> &workspace, int attempts);

    QSharedPointer<ReportPreviewWorkspace> m_workspace;
    QString m_current[2];
};
