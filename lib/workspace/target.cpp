#include "workspace/target.h"

#include "foundation/filesystemutil.h"
#include "foundation/systemvars.h"
#include "workspace/targetdatabase.h"

#include <QDebug>
#include <QDir>
#include <QFile>

Target::Target(QObject *parent)
    : ObjectBase(parent)
{
}

QString Target::suffix() const
{
    return m_suffix;
}

void Target::setSuffix(const QString &suffix)
{
    if (m_suffix == suffix)
        return;
    m_suffix = suffix;
    emit suffixChanged();
}

QStringList Target::indicators() const
{
    return m_indicators;
}

void Target::setIndicators(const QStringList &indicators)
{
    if (m_indicators == indicators)
        return;
    m_indicators = indicators;
    emit indicatorsChanged();
}

// The identifier is stored data and names the file: anything but one plain
// file-name component could reach a file outside the target folder.
void Target::init()
{
    closeDatabase();
    m_databasePath.clear();
    if (!isPlainFileName(id())) {
        qWarning() << "Target::init refused an identifier that is not a plain file name";
        return;
    }
    const QString separator = QDir::separator();
    const QString folder =
        QStringLiteral("%1%2%3%2t")
            .arg(FileSystemUtil::AppDataDir, separator, SystemVars::GetInstance()->domainName);
    QDir().mkpath(folder);
    m_databasePath = QStringLiteral("%1%2%3.sqlite").arg(folder, separator, id());
    m_database = new TargetDatabase(m_databasePath, this);
    m_indicators = m_database->loadIndicators();
}

void Target::deInit()
{
    closeDatabase();
    if (!m_databasePath.isEmpty())
        QFile::remove(m_databasePath);
    m_databasePath.clear();
}

QString Target::databasePath() const
{
    return m_databasePath;
}

bool Target::containsIndicator(const QString &indicator) const
{
    return m_indicators.contains(indicator.toLower());
}

void Target::addIndicator(const QString &indicator)
{
    const QString lower = indicator.toLower();
    if (m_indicators.contains(lower))
        return;
    m_indicators.append(lower);
    if (m_database)
        m_database->addIndicator(lower);
    emit indicatorsChanged();
}

void Target::deleteIndicator(const QString &indicator)
{
    m_indicators.removeOne(indicator);
    if (m_database)
        m_database->removeIndicator(indicator);
    emit indicatorsChanged();
}

bool Target::isPlainFileName(const QString &name)
{
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..")
           && !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\'))
           && !name.contains(QChar::Null);
}

void Target::closeDatabase()
{
    delete m_database;
    m_database = nullptr;
}
