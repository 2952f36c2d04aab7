// The review's cookie and TLS certificate models over any file as their timeline
// artifact, and its reading of one stored evidence record. Whatever the bytes, a model
// either is available with every row paged in and every detail either complete or
// refused with a reason, or is unavailable with a reason; paging ends; and the file is
// never written, not even a journal beside it.
#include "fuzzinput.h"

#include "review/models/cookiereviewmodel.h"
#include "review/models/reviewjson.h"
#include "review/models/tlscertificatereviewmodel.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdlib>

namespace {

void check(bool condition)
{
    if (!condition)
        std::abort();
}

void checkRecord(const QString &text)
{
    const ReviewJsonRecord record = ReviewJsonRecord::parse(text);
    check(record.valid == record.error.isEmpty());
    if (!record.valid)
        return;
    check(record.indented.endsWith(QLatin1Char('\n')));
    check(ReviewJsonRecord::parse(record.indented).object == record.object);
}

void checkDetail(const QVariantMap &detail)
{
    const QString error = detail.value(QStringLiteral("detailError")).toString();
    if (!detail.value(QStringLiteral("detailAvailable")).toBool()) {
        check(!error.isEmpty());
        return;
    }
    check(error.isEmpty());
    const QString text = detail.value(QStringLiteral("evidenceRecordJson")).toString();
    check(ReviewJsonRecord::parse(text).valid);
    checkRecord(text);
}

// Pages every row in; a page that adds no row and leaves the model available would page
// for ever.
template <typename Model, typename Error>
void checkModel(Model &model, const QString &path, Error error)
{
    const bool opened = model.openDatabase(path);
    check(opened == model.available());
    while (model.available() && model.canFetchMore(QModelIndex())) {
        const int before = model.count();
        model.fetchMore(QModelIndex());
        check(model.count() > before || !model.available());
    }
    check(model.available() || !(model.*error)().isEmpty());
    check(model.count() <= model.filteredTotalCount() || !model.available());
    check(model.filteredTotalCount() <= model.totalCount());
    if (model.available())
        check(model.count() == model.filteredTotalCount());
    for (int row = 0; row < model.count(); ++row)
        checkDetail(model.get(row));
    model.closeDatabase();
}

QTemporaryDir &folder()
{
    static QTemporaryDir dir;
    check(dir.isValid());
    return dir;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    FuzzInput::silenceLogs();
    // The SQLite driver is a plugin, found through the application; never
    // destroyed, since the SQL module's own clean-up at exit needs it.
    new QCoreApplication(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes = FuzzInput::bytes(data, size);
    for (const QByteArray &part : FuzzInput::parts(data, size))
        checkRecord(QString::fromUtf8(part));

    const QString path = folder().filePath(QStringLiteral("timeline.sqlite"));
    QFile file(path);
    check(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    check(file.write(bytes) == bytes.size());
    file.close();

    {
        CookieReviewModel cookies;
        checkModel(cookies, path, &CookieReviewModel::errorString);
        TlsCertificateReviewModel certificates;
        checkModel(certificates, path, &TlsCertificateReviewModel::error);
    }

    check(file.open(QIODevice::ReadOnly));
    check(file.readAll() == bytes);
    file.close();
    check(QDir(folder().path()).entryList(QDir::Files | QDir::Hidden)
          == QStringList{QStringLiteral("timeline.sqlite")});
    return 0;
}
