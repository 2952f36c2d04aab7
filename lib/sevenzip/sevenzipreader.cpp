#include "sevenzipreader.h"

#include "sevenzip/sevenzipnamelist.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

namespace {

using Entries = QList<SevenZipListing::Entry>;

qint64 sizeOfFiles(const Entries &entries)
{
    qint64 bytes = 0;
    for (const SevenZipListing::Entry &entry : entries)
        bytes += entry.isDirectory ? 0 : entry.size;
    return bytes;
}

QString overwriteSwitch(SevenZipReader::OverwriteMode mode)
{
    // With nothing to be overwritten, skipping guards against a late arrival.
    return mode == SevenZipReader::OverwriteMode::Overwrite ? QStringLiteral("-aoa")
                                                            : QStringLiteral("-aos");
}

QRegularExpression wildcardPattern(const QString &pattern)
{
    QString expression;
    for (const QChar c : pattern) {
        if (c == QLatin1Char('*'))
            expression += QLatin1String(".*");
        else if (c == QLatin1Char('?'))
            expression += QLatin1Char('.');
        else
            expression += QRegularExpression::escape(QString(c));
    }
    return QRegularExpression(QRegularExpression::anchoredPattern(expression));
}

} // namespace

SevenZipReader::SevenZipReader(const QString &program, const QString &archive, Format format,
                               const QString &password)
    : m_program(program)
    , m_archive(QFileInfo(archive).absoluteFilePath())
    , m_format(format)
    , m_password(password)
{
}

bool SevenZipReader::open(SevenZipError *error)
{
    m_items.clear();
    const SevenZipProcess::Result result = SevenZipProcess(m_program).run(
        SevenZipProcess::buildArguments(QStringLiteral("l"),
                                        readSwitches() << QStringLiteral("-slt"), {m_archive},
                                        SevenZipProcess::Output::Messages),
        options({}));
    if (!result.ok) {
        *error = SevenZipError::fromResult(result);
        return false;
    }
    m_items = SevenZipListing::parse(result.output);
    return true;
}

qint64 SevenZipReader::unpackedSize() const
{
    return sizeOfFiles(m_items);
}

bool SevenZipReader::test(const ProgressCallback &progress, SevenZipError *error) const
{
    const ProgressCallback reporter = unpackedSize() > 0 ? progress : ProgressCallback();
    const auto channels = reporter ? SevenZipProcess::Output::MessagesAndProgress
                                   : SevenZipProcess::Output::Messages;
    const SevenZipProcess::Result result = SevenZipProcess(m_program).run(
        SevenZipProcess::buildArguments(QStringLiteral("t"), readSwitches(), {m_archive},
                                        channels),
        options(reporter));
    if (!result.ok)
        *error = SevenZipError::fromResult(result);
    return result.ok;
}

bool SevenZipReader::extractAll(const QString &destination, OverwriteMode mode,
                                const ProgressCallback &progress, SevenZipError *error) const
{
    return extract({}, false, destination, mode, m_items, progress, error);
}

bool SevenZipReader::extractPaths(const QStringList &paths, const QString &destination,
                                  OverwriteMode mode, const ProgressCallback &progress,
                                  SevenZipError *error) const
{
    if (paths.isEmpty()) {
        *error = SevenZipError::make(SevenZipError::Refused,
                                     QStringLiteral("Cannot extract items: none selected"));
        return false;
    }
    Entries selected;
    for (const SevenZipListing::Entry &item : m_items) {
        if (paths.contains(item.path))
            selected.append(item);
    }
    return extract(paths, true, destination, mode, selected, progress, error);
}

bool SevenZipReader::extractMatching(const QString &pattern, const QString &destination,
                                     OverwriteMode mode, const ProgressCallback &progress,
                                     SevenZipError *error) const
{
    const Entries selected = itemsMatching(pattern);
    if (pattern.isEmpty() || selected.isEmpty()) {
        *error = SevenZipError::make(SevenZipError::Refused,
                                     QStringLiteral("No archive item matches: %1").arg(pattern));
        return false;
    }
    return extract({pattern}, false, destination, mode, selected, progress, error);
}

bool SevenZipReader::extractTo(quint32 index, const DataSink &sink, SevenZipError *error) const
{
    const bool isFile = index < quint32(m_items.size()) && !m_items.at(int(index)).isDirectory;
    SevenZipNameList names;
    QString why = isFile ? QString() : QStringLiteral("Not a file item: %1").arg(index);
    if (!why.isEmpty() || !names.prepare({m_items.at(int(index)).path}, &why)) {
        *error = SevenZipError::make(SevenZipError::Refused, why);
        return false;
    }
    qint64 delivered = 0;
    SevenZipProcess::Options runOptions = options({});
    runOptions.sink = [&sink, &delivered](const QByteArray &chunk) {
        delivered += chunk.size();
        return sink(chunk);
    };
    const SevenZipProcess::Result result = SevenZipProcess(m_program).run(
        SevenZipProcess::buildArguments(QStringLiteral("e"), readSwitches() + names.switches(),
                                        QStringList{m_archive} + names.operands(),
                                        SevenZipProcess::Output::Data),
        runOptions);
    const qint64 expected = m_items.at(int(index)).size;
    if (result.ok && delivered == expected)
        return true;
    *error = result.ok ? SevenZipError::make(SevenZipError::Mismatch,
                                             QStringLiteral("Delivered %1 of %2 bytes")
                                                 .arg(delivered)
                                                 .arg(expected))
                       : SevenZipError::fromResult(result);
    return false;
}

bool SevenZipReader::extractToMemory(quint32 index, QByteArray *data, SevenZipError *error) const
{
    data->clear();
    return extractTo(index, [data](const QByteArray &chunk) {
        data->append(chunk);
        return true;
    }, error);
}

QList<SevenZipListing::Entry> SevenZipReader::itemsMatching(const QString &pattern) const
{
    const QRegularExpression expression = wildcardPattern(pattern);
    Entries matching;
    for (const SevenZipListing::Entry &item : m_items) {
        const QString name = item.path.section(QLatin1Char('/'), -1);
        if (expression.match(item.path).hasMatch() || expression.match(name).hasMatch())
            matching.append(item);
    }
    return matching;
}

bool SevenZipReader::extract(const QStringList &names, bool exact, const QString &destination,
                             OverwriteMode mode, const Entries &selected,
                             const ProgressCallback &progress, SevenZipError *error) const
{
    const QString output = QFileInfo(destination).absoluteFilePath();
    SevenZipNameList list;
    QString why = mode == OverwriteMode::None ? conflict(output, selected) : QString();
    if (!why.isEmpty() || (exact && !list.prepare(names, &why))) {
        *error = SevenZipError::make(SevenZipError::Refused, why);
        return false;
    }
    const ProgressCallback reporter = sizeOfFiles(selected) > 0 ? progress : ProgressCallback();
    const QStringList switches = readSwitches() << QStringLiteral("-o") + output
                                                << overwriteSwitch(mode);
    const QStringList operands = QStringList{m_archive} + (exact ? list.operands() : names);
    const SevenZipProcess::Result result = SevenZipProcess(m_program).run(
        SevenZipProcess::buildArguments(QStringLiteral("x"),
                                        exact ? switches + list.switches() : switches, operands,
                                        reporter ? SevenZipProcess::Output::MessagesAndProgress
                                                 : SevenZipProcess::Output::Messages),
        options(reporter));
    if (!result.ok)
        *error = SevenZipError::fromResult(result, output);
    return result.ok;
}

QString SevenZipReader::conflict(const QString &destination, const Entries &selected) const
{
    for (const SevenZipListing::Entry &item : selected) {
        const QFileInfo target(destination + QLatin1Char('/') + item.path);
        if (!item.isDirectory && (target.exists() || target.isSymLink()))
            return QStringLiteral("File already exists: %1").arg(target.filePath());
    }
    return {};
}

QStringList SevenZipReader::readSwitches() const
{
    return {SevenZipProcess::typeSwitch(m_format)};
}

SevenZipProcess::Options SevenZipReader::options(const ProgressCallback &progress) const
{
    SevenZipProcess::Options result;
    result.password = m_password;
    result.progress = progress;
    result.cancelled = m_cancelled;
    return result;
}
