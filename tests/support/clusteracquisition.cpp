/*
 * Builds an acquisition with evidence at fixed offsets from a base time and writes its database.
 * The offsets below are milliseconds, shared by write(), which places the records, and times(),
 * which hands the same instants to a test. Ids come from one running counter, so the order of the
 * calls in write() decides them: E1 is the single shot, E2 and E3 the pair, E4 to E9 the six, and
 * E47 and E48 the two at one time.
 */
#include "clusteracquisition.h"

#include "pngbytes.h"

namespace {

const qint64 Single = 1000;
const qint64 Pair = 2000;
const qint64 Six = 3000;
const qint64 Seven = 4000;
const qint64 Thirty = 5000;
const qint64 Same = 6000;
const qint64 RecordingEnd = 8000;
const qint64 GroupStep = 4;

} // namespace

ClusterAcquisition::ClusterAcquisition(const QString &dataFolder, qint64 baseUtcMs)
    : ReviewAcquisition(dataFolder, QStringLiteral("C1"), QStringLiteral("A1"))
    , m_base(baseUtcMs)
{
}

// Kinds alternate, starting with a screenshot, and each record lies 4 ms after the one before.
// Thirty records therefore span 29 * 4 = 116 ms, far less than the 1000 ms to the next group.
void ClusterAcquisition::addGroup(qint64 startUtcMs, int count)
{
    for (int i = 0; i < count; ++i) {
        const QString id = QStringLiteral("E%1").arg(m_nextId++);
        const bool page = i % 2 == 1;
        addRecord({id,
                   page ? QStringLiteral("PageSource") : QStringLiteral("Screenshot"),
                   {},
                   QStringLiteral("Evidences/%1/%2").arg(id, page ? "page.html" : "shot.png"),
                   QStringLiteral("https://shop.test/item/%1").arg(id),
                   startUtcMs + i * GroupStep});
    }
}

bool ClusterAcquisition::write()
{
    // Of the evidence here, only this one gets a file through addFile; the others are records
    // alone.
    const QString shot = QStringLiteral("E%1").arg(m_nextId++);
    if (addFile(shot, QStringLiteral("shot.png"), PngBytes::written(PngBytes::pattern({48, 32})))
            .isEmpty())
        return false;
    addRecord({shot,
               QStringLiteral("Screenshot"),
               {},
               QStringLiteral("Evidences/%1/shot.png").arg(shot),
               QStringLiteral("https://shop.test/single"),
               m_base + Single});
    const QString marked = QStringLiteral("E%1").arg(m_nextId++);
    addRecord({marked,
               QStringLiteral("PageSource"),
               {},
               QStringLiteral("Evidences/%1/page.html").arg(marked),
               QStringLiteral("https://shop.test/<b>bold</b>"),
               m_base + Pair});
    // A group of one starts with a screenshot, so the pair is a page source at +2000 ms and a
    // screenshot at +2004 ms.
    addGroup(m_base + Pair + GroupStep, 1);
    addGroup(m_base + Six, 6);
    addGroup(m_base + Seven, 7);
    addGroup(m_base + Thirty, 30);
    // Two calls of one record each: a single group of two would set the second 4 ms later.
    addGroup(m_base + Same, 1);
    addGroup(m_base + Same, 1);
    addCustodyEvent(m_base + Same, QStringLiteral("Recording Started"));
    addCustodyEvent(m_base + RecordingEnd, QStringLiteral("Recording Ended"));
    // The video lasts as long as the custody events say: 8000 - 6000 = 2000 ms.
    addVideoDuration(quint32(RecordingEnd - Same));
    return writeDatabase(databasePath(), {});
}

QVariantMap ClusterAcquisition::times() const
{
    return {{QStringLiteral("base"), m_base},
            {QStringLiteral("single"), m_base + Single},
            {QStringLiteral("pair"), m_base + Pair},
            {QStringLiteral("six"), m_base + Six},
            {QStringLiteral("seven"), m_base + Seven},
            {QStringLiteral("thirty"), m_base + Thirty},
            {QStringLiteral("same"), m_base + Same},
            {QStringLiteral("recordingEnd"), m_base + RecordingEnd}};
}
