#pragma once

#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>

class QFileDialog;

// Answers the next Qt file dialog (not the desktop's) that the code under
// test opens, as a person would: the path goes whole into the name field and
// is confirmed with Return; an empty path cancels with Escape. The answer
// comes from a timer's turn inside the dialog's own loop, once it shows.
// The dialog's question whether to replace an existing file is answered
// Yes. What the dialogs showed is kept for the test. Main thread; QApplication.
class FileDialogAnswer : public QObject
{
    Q_OBJECT

public:
    // shown runs once the dialog is up, before the answer (a grab, or what a
    // person's other window does meanwhile).
    explicit FileDialogAnswer(const QString &path, std::function<void(QFileDialog *)> shown = {});

    bool answered() const { return m_answered; }
    QString title() const { return m_title; }
    // The folder the dialog opened in and the name it proposed.
    QString directory() const { return m_directory; }
    QString proposedName() const { return m_proposedName; }
    QStringList nameFilters() const { return m_nameFilters; }
    // The text of the replacement question; empty when none came.
    QString replaceQuestion() const { return m_replaceQuestion; }

private:
    void answer();
    void confirmReplacement();

    QString m_path;
    std::function<void(QFileDialog *)> m_shown;
    QTimer m_timer;
    QTimer m_confirmTimer;
    bool m_answered = false;
    QString m_title;
    QString m_directory;
    QString m_proposedName;
    QStringList m_nameFilters;
    QString m_replaceQuestion;
};
