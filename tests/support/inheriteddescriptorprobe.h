#pragma once

#include <QString>
#include <QStringList>

// Holds descriptors the way a third-party library may (a listening socket and
// an open SQLite database, neither close-on-exec) and provides a stand-in tool
// that records which descriptors it was started with.
class InheritedDescriptorProbe
{
public:
    // Database and record go into folder, which must exist.
    explicit InheritedDescriptorProbe(const QString &folder);
    ~InheritedDescriptorProbe();
    InheritedDescriptorProbe(const InheritedDescriptorProbe &) = delete;
    InheritedDescriptorProbe &operator=(const InheritedDescriptorProbe &) = delete;

    // Empty when both descriptors are held open without close-on-exec.
    QString error() const { return m_error; }
    // A shell script that adds a list of its descriptors to the record, then exits 0.
    QString tool() const { return m_tool; }
    // Whether a stand-in tool ran to its end since the probe was made.
    bool recorded() const;
    // The descriptors above the standard three the stand-in tools were started
    // with, as "<number> -> <target>"; the lister's own is left out.
    QStringList inherited() const;

private:
    void holdSocket();
    void holdDatabase();
    int descriptorOf(const QString &path) const;

    QString m_folder;
    QString m_tool;
    QString m_record;
    QString m_connection;
    int m_socket = -1;
    QString m_error;
};
