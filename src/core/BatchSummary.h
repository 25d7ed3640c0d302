#pragma once

#include <QString>
#include <QStringList>

namespace core {

// What one open command came to: the files taken in, those without a face,
// those that did not load, the files left out before the intake began and
// those never reached because the user stopped the batch. Its log line and
// note say it once, so a class of 400 needs no hunting through the log.
class BatchSummary {
public:
    void TakenIn() { ++m_takenIn; }
    void NoFace(const QString& name) { m_noFace << name; }
    // A photo whose face was found only with the photo turned.
    void Turned(const QString& name) { m_turned << name; }
    void NotLoaded(const QString& name) { m_notLoaded << name; }
    // Thumbnails this program wrote earlier, and files already in the list.
    void Skipped(int ownThumbnails, int alreadyInList) {
        m_ownThumbnails = ownThumbnails;
        m_alreadyInList = alreadyInList;
    }
    void Stopped(int notReached) { m_notReached = notReached; }
    // Rows of the batch whose frame reaches past their picture at its end.
    void FramesLeaving(int rows) { m_framesLeaving = rows; }
    // Memory ran out at the file named; it and the notReached after it were
    // not taken in.
    void RanOutOfMemory(const QString& name, int notReached) {
        m_outOfMemoryAt = name;
        m_notReachedForMemory = notReached;
    }

    int TakenInCount() const { return m_takenIn; }
    const QStringList& NoFaceNames() const { return m_noFace; }
    const QStringList& TurnedNames() const { return m_turned; }
    int FramesLeavingCount() const { return m_framesLeaving; }
    const QStringList& NotLoadedNames() const { return m_notLoaded; }
    int OwnThumbnailsSkipped() const { return m_ownThumbnails; }
    int AlreadyInListSkipped() const { return m_alreadyInList; }
    int NotReached() const { return m_notReached; }
    const QString& OutOfMemoryAt() const { return m_outOfMemoryAt; }

    // One line for the log, every name in it.
    QString LogLine() const;
    // The same for the note on the window: names past maxNames are counted.
    QString Note(int maxNames) const;

private:
    QStringList Parts(int maxNames) const;

    int m_takenIn = 0;
    QStringList m_noFace;
    QStringList m_turned;
    QStringList m_notLoaded;
    int m_ownThumbnails = 0;
    int m_alreadyInList = 0;
    int m_notReached = 0;
    int m_framesLeaving = 0;
    QString m_outOfMemoryAt;
    int m_notReachedForMemory = 0;
};

}  // namespace core
