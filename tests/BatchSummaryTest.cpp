/*
 * Feeds a batch summary by hand and compares its two Turkish texts. The note puts each count on
 * its own line and names at most the given number of files; the log line joins the counts with
 * semicolons and names the files in full. Both are read from the same object, so building one must
 * not use up the other.
 */
#include <gtest/gtest.h>

#include "BatchSummary.h"

TEST(BatchSummary, NoteCountsNamesPastItsLimit_LogLineNamesThemAll) {
    struct Case {
        int noFace;
        int notLoaded;
        const char* note;
        const char* log;
    };
    // With a limit of 2, four faceless pictures give y0 and y1 by name and "2 dosya daha" for the
    // rest; three unloaded files leave 1.
    const Case cases[] = {
        {0, 0, "3 resim alındı", "Özet: 3 resim alındı."},
        {2, 0, "3 resim alındı\n2 resimde yüz bulunamadı (y0.jpg, y1.jpg)",
         "Özet: 3 resim alındı; 2 resimde yüz bulunamadı (y0.jpg, y1.jpg)."},
        {4, 3,
         "3 resim alındı\n4 resimde yüz bulunamadı (y0.jpg, y1.jpg ve 2 dosya daha)\n"
         "3 dosya yüklenemedi (n0.jpg, n1.jpg ve 1 dosya daha)",
         "Özet: 3 resim alındı; 4 resimde yüz bulunamadı (y0.jpg, y1.jpg, y2.jpg, y3.jpg); 3 "
         "dosya yüklenemedi (n0.jpg, n1.jpg, n2.jpg)."},
    };
    for (const Case& c : cases) {
        core::BatchSummary summary;
        for (int i = 0; i < 3; ++i) summary.TakenIn();
        for (int i = 0; i < c.noFace; ++i) summary.NoFace(QString("y%1.jpg").arg(i));
        for (int i = 0; i < c.notLoaded; ++i) summary.NotLoaded(QString("n%1.jpg").arg(i));
        EXPECT_EQ(summary.Note(2), QString::fromUtf8(c.note));
        EXPECT_EQ(summary.LogLine(), QString::fromUtf8(c.log));
    }
}

TEST(BatchSummary, CountsTurnedPhotosAndNamesTheCommandThatFitsTheFramesLeaving) {
    core::BatchSummary summary;
    for (int i = 0; i < 5; ++i) summary.TakenIn();
    // Turned photos are among the five taken in, so the first count stays 5.
    summary.Turned("t0.jpg");
    summary.Turned("t1.jpg");
    summary.Turned("t2.jpg");
    summary.FramesLeaving(4);
    EXPECT_EQ(summary.Note(2),
              "5 resim alındı\n3 resim döndürülerek alındı (t0.jpg, t1.jpg ve 1 dosya daha)\n"
              "4 çerçeve resmin dışına taşıyor; hepsini sığdırmak için: Tüm Çerçeveleri "
              "Resimlere Sığdır (Ctrl+Shift+I)");
    // With every frame inside, nothing is said of them.
    summary.FramesLeaving(0);
    EXPECT_EQ(summary.LogLine(),
              "Özet: 5 resim alındı; 3 resim döndürülerek alındı (t0.jpg, t1.jpg, t2.jpg).");
}
