/*
 * Describes the acquisition table's eight columns and produces the text of each cell from an
 * Acquisition. The case numbers in cellText are the positions that the addColumn calls in the
 * constructor give, so both must change together. A row object of another class, or a null one,
 * yields the empty text.
 */
#include "cases/tables/acquisitiontablemodel.h"

#include "cases/tables/alteredmark.h"

#include "foundation/util.h"
#include "session/acquisition.h"
#include "session/fileinfo.h"

#include <QCoreApplication>

namespace {

// An acquisition without a sound archive counts as empty.
qint64 archiveSize(const Acquisition &acquisition)
{
    FileInfo *archive = acquisition.archive();
    // A missing archive is ruled out before size() is called on it, and a corrupted acquisition
    // reports 0 even if its archive is there.
    return archive && !acquisition.corrupted() ? archive->size() : 0;
}

} // namespace

AcquisitionTableModel::AcquisitionTableModel()
{
    addColumn(QCoreApplication::translate("AcquisitionTable", "ID"), Text, 200);
    addColumn(QCoreApplication::translate("AcquisitionTable", "Type"), Text, 90);
    addColumn(QCoreApplication::translate("AcquisitionTable", "Name"), Text, 150);
    addColumn(QCoreApplication::translate("AcquisitionTable", "Date"), Date, 130);
    addColumn(QCoreApplication::translate("AcquisitionTable", "Duration"), Duration, 110);
    addColumn(QCoreApplication::translate("AcquisitionTable", "Size"), Text, 80);
    addColumn(QCoreApplication::translate("AcquisitionTable", "Version"), Text, 90);
    addColumn(QCoreApplication::translate("AcquisitionTable", "Description"), Text, -1);
}

QString AcquisitionTableModel::cellText(const int &column, QObject *row) const
{
    const auto *acquisition = qobject_cast<const Acquisition *>(row);
    if (!acquisition)
        return QString();
    switch (column) {
    case 0:
        return acquisition->uid();
    case 1:
        return acquisition->typeAsString();
    case 2:
        return AlteredMark::appendTo(acquisition->name(), acquisition);
    case 3:
        // This text is for display; RowComparison sorts the Date column by startedAt().
        return acquisition->startedAtString();
    case 4:
        return acquisition->duration();
    case 5:
        return Util::sizeToMB(archiveSize(*acquisition));
    case 6:
        return acquisition->version();
    case 7:
        return acquisition->comment();
    default:
        return QString();
    }
}
