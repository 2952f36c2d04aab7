#pragma once

#include "norvalib_global.h"

#include "workspace/singlerowtable.h"

#include <QObject>
#include <QString>

#include <array>

class QSqlDatabase;
class WorkspaceDatabase;

// The profile of the subject a workspace investigates, kept in the one row of
// its table "Profile" and written through on every change. Every value is free
// text: no format is imposed on dates, phone numbers or time zones.
// Thread: the thread of its workspace.
class NORVALIB_EXPORT TableProfile : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString timeZone READ timeZone WRITE setTimeZone NOTIFY timeZoneChanged)
    Q_PROPERTY(QString telephone READ telephone WRITE setTelephone NOTIFY telephoneChanged)
    Q_PROPERTY(QString mobile READ mobile WRITE setMobile NOTIFY mobileChanged)
    Q_PROPERTY(
        QString cityStateZip READ cityStateZip WRITE setCityStateZip NOTIFY cityStateZipChanged)
    Q_PROPERTY(QString street READ street WRITE setStreet NOTIFY streetChanged)
    Q_PROPERTY(QString birthday READ birthday WRITE setBirthday NOTIFY birthdayChanged)
    Q_PROPERTY(QString race READ race WRITE setRace NOTIFY raceChanged)
    Q_PROPERTY(QString other READ other WRITE setOther NOTIFY otherChanged)
    Q_PROPERTY(QString name READ name WRITE setName NOTIFY nameChanged)
    Q_PROPERTY(QString surname READ surname WRITE setSurname NOTIFY surnameChanged)
    Q_PROPERTY(QString gender READ gender WRITE setGender NOTIFY genderChanged)

public:
    static const QString DBTable_Profile;      // "Profile"
    static const QString DBField_Gender;       // "Gender"
    static const QString DBField_Race;         // "Race"
    static const QString DBField_Birthday;     // "Birthday"
    static const QString DBField_Street;       // "Street"
    static const QString DBField_CityStateZip; // "CityStateZip"
    static const QString DBField_Mobile;       // "Mobile"
    static const QString DBField_Telephone;    // "Telephone"
    static const QString DBField_TimeZone;     // "TimeZone"
    static const QString DBField_Other;        // "Other"
    static const QString DBField_Surname;      // "Surname"

    // parent must be an open WorkspaceDatabase; otherwise the values stay in memory.
    explicit TableProfile(QObject *parent = nullptr);

    // Creates the table when missing; harmless on a file that has it.
    static void createSchema(const QSqlDatabase &connection);

    QString timeZone() const { return m_values[TimeZone]; }
    QString telephone() const { return m_values[Telephone]; }
    QString mobile() const { return m_values[Mobile]; }
    QString cityStateZip() const { return m_values[CityStateZip]; }
    QString street() const { return m_values[Street]; }
    QString birthday() const { return m_values[Birthday]; }
    QString race() const { return m_values[Race]; }
    QString other() const { return m_values[Other]; }
    QString name() const { return m_values[Name]; }
    QString surname() const { return m_values[Surname]; }
    QString gender() const { return m_values[Gender]; }

    // Each stores, writes and announces a changed value; the value in memory
    // changes even when the write is refused.
    void setTimeZone(const QString &value) { setValue(TimeZone, value); }
    void setTelephone(const QString &value) { setValue(Telephone, value); }
    void setMobile(const QString &value) { setValue(Mobile, value); }
    void setCityStateZip(const QString &value) { setValue(CityStateZip, value); }
    void setStreet(const QString &value) { setValue(Street, value); }
    void setBirthday(const QString &value) { setValue(Birthday, value); }
    void setRace(const QString &value) { setValue(Race, value); }
    void setOther(const QString &value) { setValue(Other, value); }
    void setName(const QString &value) { setValue(Name, value); }
    void setSurname(const QString &value) { setValue(Surname, value); }
    void setGender(const QString &value) { setValue(Gender, value); }

signals:
    void surnameChanged();
    void nameChanged();
    void genderChanged();
    void timeZoneChanged();
    void telephoneChanged();
    void mobileChanged();
    void cityStateZipChanged();
    void streetChanged();
    void birthdayChanged();
    void raceChanged();
    void otherChanged();

private:
    // The values in the order of the table's columns.
    enum Field {
        Gender,
        Race,
        Birthday,
        Street,
        CityStateZip,
        Mobile,
        Telephone,
        TimeZone,
        Other,
        Name,
        Surname,
        FieldCount
    };

    static QStringList columns();
    void setValue(Field field, const QString &value);

    WorkspaceDatabase *m_workspace = nullptr;
    SingleRowTable m_row;
    std::array<QString, FieldCount> m_values;
};
