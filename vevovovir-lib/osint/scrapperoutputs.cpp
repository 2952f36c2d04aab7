#include "osint/scrapper.h"

#include "foundation/filesystemutil.h"
#include "workspace/targetdatabase.h"

#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

#include <algorithm>
#include <utility>

namespace {

const QString PostsFileSuffix = QStringLiteral(".sqlite");

// RFC 4180: a field holding a comma, a double quote or a line break is put in
// double quotes with its own quotes doubled. Nothing else is changed (no
// formula neutralising either): the file must carry the values as captured.
QString csvField(const QString &value)
{
    static const QString special = QStringLiteral(",\"\r\n");
    if (std::none_of(value.cbegin(), value.cend(),
                     [](QChar c) { return special.contains(c); }))
        return value;
    QString quoted = value;
    quoted.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

bool createPostsTable(QSqlDatabase &db)
{
    QSqlQuery create(db);
    const bool created =
        create.prepare(QStringLiteral("CREATE TABLE IF NOT EXISTS `%1` (`%2` INTEGER PRIMARY KEY, "
                                      "`%3` text, `%4` text, `%5` BLOB, `%6` BLOB)")
                           .arg(TargetDatabase::TablePostsName, TargetDatabase::FieldId,
                                TargetDatabase::FieldUid, TargetDatabase::FieldUrl,
                                TargetDatabase::FieldHtml, TargetDatabase::FieldThumb))
        && create.exec();
    if (!created)
        qWarning().noquote() << "Scrapper::dump createQuery " + TargetDatabase::TablePostsName
                                    << db.lastError().text();
    return created;
}

void insertPosts(QSqlDatabase &db, const QMap<QString, SocialPost::data> &posts)
{
    QSqlQuery insert(db);
    insert.prepare(QStringLiteral("INSERT INTO %1 (%2, %3, %4, %5) VALUES (?, ?, ?, ?)")
                       .arg(TargetDatabase::TablePostsName, TargetDatabase::FieldUid,
                            TargetDatabase::FieldUrl, TargetDatabase::FieldHtml,
                            TargetDatabase::FieldThumb));
    // One transaction: a commit per post would hold the GUI thread for long
    // on a page with many posts.
    const bool inTransaction = db.transaction();
    for (const SocialPost::data &post : posts) {
        insert.bindValue(0, post.id);
        insert.bindValue(1, post.url);
        insert.bindValue(2, post.html);
        insert.bindValue(3, post.thumb);
        if (!insert.exec())
            qCritical().noquote() << "Scrapper::dump insert " + insert.lastError().text();
    }
    if (inTransaction && !db.commit())
        qCritical().noquote() << "Scrapper::dump commit " + db.lastError().text();
}

} // namespace

void Scrapper::dump(const QString &targetDatabasePath, const QString &evidenceId,
                    const QString &base)
{
    if (!prepareOutput(base))
        return;
    outputBase = base;
    writeOutputs(targetDatabasePath, evidenceId);
}

void Scrapper::dump(const QString &targetDatabasePath, const QString &evidenceId)
{
    // Without a base (never set, or discarded) the files would land in the
    // working folder under bare suffixes.
    if (!prepareOutput(outputBase))
        return;
    writeOutputs(targetDatabasePath, evidenceId);
}

QString Scrapper::dump(const data &list)
{
    QString text = list.header + QLatin1Char('\n');
    for (qsizetype i = 0; i < list.rows.size(); ++i) {
        QStringList fields;
        fields.reserve(list.rows.at(i).size());
        for (const QString &field : list.rows.at(i))
            fields << csvField(field);
        text += QString::number(i + 1) + QLatin1Char(',') + fields.join(QLatin1Char(','))
                + QLatin1Char('\n');
    }
    return text;
}

bool Scrapper::prepareOutput(const QString &base)
{
    const QFileInfo info(base);
    if (base.isEmpty() || info.fileName().isEmpty() || !QDir().mkpath(info.absolutePath())) {
        qWarning().noquote() << "Scrapper::dump cannot prepare evidence output" << base;
        return false;
    }
    return true;
}

void Scrapper::writeOutputs(const QString &targetDatabasePath, const QString &evidenceId)
{
    writeLists();
    if (!targetDatabasePath.isEmpty())
        writeTargetDatabase(targetDatabasePath, evidenceId);
    writePostsFile();
    clear();
}

void Scrapper::writeLists() const
{
    const std::pair<const data *, const char *> lists[] = {
        {&facebookFriends, ".fcb_friends.csv"},
        {&facebookGroups, ".fcb_groups.csv"},
        {&facebookLikes, ".fcb_likes.csv"},
        {&instagramFollowers, ".instagram_followers.csv"},
        {&telegramSubscribers, ".telegram_subscibers.csv"},
    };
    // writeToFile logs a file it cannot write; the other outputs go on.
    for (const auto &[list, suffix] : lists) {
        if (!list->rows.isEmpty())
            FileSystemUtil::writeToFile(outputBase + QLatin1String(suffix), dump(*list));
    }
}

void Scrapper::writeTargetDatabase(const QString &path, const QString &evidenceId)
{
    auto *database = new TargetDatabase(path, this);
    // Only the name the evidence's package will have; no archive is made here.
    database->addEvidence(evidenceId, QFileInfo(outputBase).path() + QStringLiteral(".zip"));
    database->addPosts(posts);
    database->deleteLater();
}

void Scrapper::writePostsFile() const
{
    const QString connection =
        QStringLiteral("NorvaEvidenceDatabase%1").arg(QDateTime::currentMSecsSinceEpoch());
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
        db.setDatabaseName(outputBase + PostsFileSuffix);
        if (!db.open())
            qCritical().noquote() << "Scrapper::dump cannot open " + db.databaseName()
                                  << db.lastError().text();
        else if (createPostsTable(db))
            insertPosts(db, posts);
        db.close();
    }
    QSqlDatabase::removeDatabase(connection);
}
