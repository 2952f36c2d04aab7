#pragma once

#include <QProcessEnvironment>
#include <QString>
#include <QTemporaryFile>

// The start-up configuration document the case manager took at its start
// (offline the seed, online what it fetched), handed to the browser it
// launches so that the browser fetches none of its own: a copy only this
// account can read, named by SABLONET_STARTUP_DOCUMENT, beside the
// deployment's mode in SABLONET_ONLINE ("1" online, "0" offline). The copy
// lives as long as the hand-off. Main thread only.
class StartupDocumentHandOff
{
public:
    static constexpr char DocumentVariable[] = "SABLONET_STARTUP_DOCUMENT";
    static constexpr char OnlineVariable[] = "SABLONET_ONLINE";

    StartupDocumentHandOff() = default;

    // Copies the document at source and writes both variables; false, with a
    // critical line naming the cause, when there is no copy to hand over.
    bool prepare(const QString &source, bool online, QProcessEnvironment &environment);

    // The manager's own copy, which its start-up writes in both modes.
    static QString managerDocumentPath();

private:
    Q_DISABLE_COPY_MOVE(StartupDocumentHandOff)

    QTemporaryFile m_copy;
};
