#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

// The interfaces of a "dumpcap -D" (or "tshark -D") listing worth capturing:
// the kernel network interfaces that are up. The pseudo-interfaces are skipped:
// "any" would record every packet of the others a second time, and nflog,
// nfqueue, D-Bus and Bluetooth carry what is not the acquisition's traffic. An
// interface that is down is skipped too: dumpcap refuses to capture at all
// when one of its interfaces is not up.
class CaptureInterfaces
{
public:
    struct Interface
    {
        QString number; // as the listing numbers it
        QString name;
    };

    static const QString KernelInterfaceFolder; // "/sys/class/net"

    // Lines "<number>. <name>" with an optional " (<description>)", ended by
    // LF, CR LF or CR; empty lines are dropped. The kernel's interfaces are
    // the entries of the folder, each with its "flags".
    explicit CaptureInterfaces(const QByteArray &listing,
                               const QString &kernelInterfaceFolder = KernelInterfaceFolder);

    QStringList lines() const { return m_lines; }
    QList<Interface> kept() const { return m_kept; }
    // The names (or whole lines, when they name no interface) left out.
    QStringList skipped() const { return m_skipped; }
    // "-ni" and the number of every kept interface, in the listing's order.
    QStringList captureArguments() const;

private:
    void take(const QString &line);
    // A kernel network interface of that name is up.
    bool isUp(const QString &name) const;

    QString m_kernelInterfaceFolder;
    QStringList m_lines;
    QList<Interface> m_kept;
    QStringList m_skipped;
};
