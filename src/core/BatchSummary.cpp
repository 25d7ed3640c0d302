/*
 * Turns the counts and file names gathered during a batch into Turkish phrases. Parts builds the
 * one list of them, leaving out what did not happen, and both outputs only join it differently:
 * the log line carries every name, while the note puts each phrase on its own line and cuts long
 * name lists.
 */
#include "BatchSummary.h"

#include <limits>

#include "FrameFit.h"

namespace core {
namespace {

// With maxNames 3, five names give the first three and " ve 2 dosya daha"; exactly three are
// listed with no tail.
QString Names(const QStringList& names, int maxNames) {
    if (names.size() <= maxNames) return names.join(QStringLiteral(", "));
    return names.mid(0, maxNames).join(QStringLiteral(", ")) +
           QStringLiteral(" ve %1 dosya daha").arg(names.size() - maxNames);
}

}  // namespace

QStringList BatchSummary::Parts(int maxNames) const {
    QStringList parts;
    // Added without a condition, so the list is never empty. Turned photos are in this count too,
    // since EnrollPictures reports them both ways.
    parts << QStringLiteral("%1 resim alındı").arg(m_takenIn);
    if (!m_noFace.isEmpty())
        parts << QStringLiteral("%1 resimde yüz bulunamadı (%2)")
                     .arg(m_noFace.size())
                     .arg(Names(m_noFace, maxNames));
    if (!m_turned.isEmpty())
        parts << QStringLiteral("%1 resim döndürülerek alındı (%2)")
                     .arg(m_turned.size())
                     .arg(Names(m_turned, maxNames));
    if (m_framesLeaving > 0)
        parts << QStringLiteral("%1 çerçeve resmin dışına taşıyor; hepsini sığdırmak için: %2 (%3)")
                     .arg(m_framesLeaving)
                     .arg(QString::fromUtf8(kFitAllFramesText))
                     .arg(QLatin1String(kFitAllFramesKey));
    if (!m_notLoaded.isEmpty())
        parts << QStringLiteral("%1 dosya yüklenemedi (%2)")
                     .arg(m_notLoaded.size())
                     .arg(Names(m_notLoaded, maxNames));
    if (m_ownThumbnails > 0)
        parts << QStringLiteral("%1 kaydedilmiş küçük resim atlandı").arg(m_ownThumbnails);
    if (m_alreadyInList > 0)
        parts << QStringLiteral("%1 dosya zaten listede olduğu için atlandı").arg(m_alreadyInList);
    if (m_notReached > 0)
        parts << QStringLiteral("%1 dosya iptal nedeniyle alınmadı").arg(m_notReached);
    // The name decides, not the count: when memory runs out at the last file, 0 files follow it
    // and the phrase is still due.
    if (!m_outOfMemoryAt.isEmpty())
        parts << QStringLiteral(
                     "bellek yetmediği için %1 dosyasında duruldu, o ve sonraki %2 "
                     "dosya alınmadı")
                     .arg(m_outOfMemoryAt)
                     .arg(m_notReachedForMemory);
    return parts;
}

QString BatchSummary::LogLine() const {
    return QStringLiteral("Özet: ") +
           Parts(std::numeric_limits<int>::max()).join(QStringLiteral("; ")) + QLatin1Char('.');
}

QString BatchSummary::Note(int maxNames) const {
    return Parts(maxNames).join(QLatin1Char('\n'));
}

}  // namespace core
