#include "testarchive.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

namespace {

QString typeName(TestArchive::Type type)
{
    switch (type) {
    case TestArchive::Type::Directory:
        return QStringLiteral("dir");
    case TestArchive::Type::SymbolicLink:
        return QStringLiteral("symlink");
    case TestArchive::Type::HardLink:
        return QStringLiteral("hardlink");
    case TestArchive::Type::File:
        break;
    }
    return QStringLiteral("file");
}

QJsonObject describe(const TestArchive::Member &member)
{
    QJsonObject object{{QStringLiteral("name"), member.name},
                       {QStringLiteral("type"), typeName(member.type)},
                       {QStringLiteral("data"), QString::fromLatin1(member.data.toBase64())},
                       {QStringLiteral("target"), member.target}};
    if (member.mode >= 0)
        object.insert(QStringLiteral("mode"), member.mode);
    if (!member.method.isEmpty())
        object.insert(QStringLiteral("method"), member.method);
    if (member.attributes >= 0)
        object.insert(QStringLiteral("attributes"), member.attributes);
    if (member.flags != 0)
        object.insert(QStringLiteral("flags"), member.flags);
    if (!member.unicodePath.isEmpty())
        object.insert(QStringLiteral("unicode_path"), member.unicodePath);
    return object;
}

QByteArray write(const QString &format, const QList<TestArchive::Member> &members,
                 const QByteArray &comment = {})
{
    QTemporaryDir dir;
    const QString output = dir.filePath(QStringLiteral("archive"));
    QJsonArray list;
    for (const TestArchive::Member &member : members)
        list.append(describe(member));
    const QJsonObject spec{{QStringLiteral("format"), format},
                           {QStringLiteral("output"), output},
                           {QStringLiteral("members"), list},
                       {QStringLiteral("comment"), QString::fromLatin1(comment.toBase64())}};

    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral(MAKE_ARCHIVE_SCRIPT)});
    python.write(QJsonDocument(spec).toJson(QJsonDocument::Compact));
    python.closeWriteChannel();
    QFile archive(output);
    if (!python.waitForFinished(60000) || python.exitStatus() != QProcess::NormalExit
        || python.exitCode() != 0 || !archive.open(QIODevice::ReadOnly))
        qFatal("cannot write test archive: %s", python.readAllStandardError().constData());
    return archive.readAll();
}

TestArchive::Member member(const QString &name, TestArchive::Type type)
{
    TestArchive::Member result;
    result.name = name;
    result.type = type;
    return result;
}

} // namespace

TestArchive::Member TestArchive::Member::file(const QString &name, const QByteArray &data,
                                              int mode)
{
    Member result = member(name, Type::File);
    result.data = data;
    result.mode = mode;
    return result;
}

TestArchive::Member TestArchive::Member::directory(const QString &name)
{
    return member(name, Type::Directory);
}

TestArchive::Member TestArchive::Member::symbolicLink(const QString &name, const QString &target)
{
    Member result = member(name, Type::SymbolicLink);
    result.target = target;
    return result;
}

TestArchive::Member TestArchive::Member::hardLink(const QString &name, const QString &target)
{
    Member result = member(name, Type::HardLink);
    result.target = target;
    return result;
}

QByteArray TestArchive::tarGz(const QList<Member> &members)
{
    return write(QStringLiteral("tar.gz"), members);
}

QByteArray TestArchive::zip(const QList<Member> &members, const QByteArray &comment)
{
    return write(QStringLiteral("zip"), members, comment);
}
