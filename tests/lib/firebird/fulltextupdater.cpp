// A second process writing to a full-text index as the program does: each
// "add <text>" line inserts a row, queues it, commits and updates the
// indexes, answering "added <id>"; "search <query>" answers "found" and the
// matching ids; "quit" (or the end of input) ends the process normally. The
// runtime is the one FIREBIRD names; the commit policy comes from the
// environment.
#include "indexeddatabase.h"

#include <QCoreApplication>
#include <QStringList>
#include <QTextStream>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (app.arguments().size() != 2) {
        QTextStream(stderr) << "usage: fulltextupdater <database>\n";
        return 2;
    }
    IndexedDatabase database(app.arguments().at(1));
    QTextStream in(stdin);
    QTextStream out(stdout);
    if (!database.open()) {
        out << "error cannot open" << Qt::endl;
        return 1;
    }
    QString line;
    while (in.readLineInto(&line) && line != QLatin1String("quit")) {
        const QString command = line.section(QLatin1Char(' '), 0, 0);
        const QString argument = line.section(QLatin1Char(' '), 1);
        if (command == QLatin1String("add")) {
            const int id = database.insert(argument);
            const QString error = id > 0 ? database.update() : QStringLiteral("insert failed");
            if (error.isEmpty())
                out << "added " << id << Qt::endl;
            else
                out << "error " << error << Qt::endl;
        } else if (command == QLatin1String("search")) {
            QStringList ids;
            for (const int id : database.searchIds(argument))
                ids << QString::number(id);
            out << "found" << (ids.isEmpty() ? QString() : QLatin1Char(' ') + ids.join(' '))
                << Qt::endl;
        } else {
            out << "error unknown command" << Qt::endl;
        }
    }
    database.close();
    return 0;
}
