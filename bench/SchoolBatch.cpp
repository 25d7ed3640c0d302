/*
 * Measures one very large batch, built by repeating the class of 40 until the asked number of
 * photos is reached. The real window takes the batch in first, and its time, peak memory and speed
 * of choosing rows are printed. The vesika-probe process then gets the same files twice, without a
 * memory limit and with one, and the two results are compared file by file. The probe part is left
 * out when its program is not beside this one.
 */
#include "SchoolBatch.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <vector>

#include "ClassBatch.h"
#include "FaceList.h"
#include "MainForm.h"
#include "OpenCvFaceLibrary.h"
#include "PictureView.h"

namespace {

using Clock = std::chrono::steady_clock;

double MsSince(Clock::time_point since) {
    return std::chrono::duration<double, std::milli>(Clock::now() - since).count();
}

// The JPEG with a comment segment after its start marker.
QByteArray WithComment(const QByteArray& jpeg, const QByteArray& text) {
    // The segment length counts its own two bytes and goes high byte first: the text "123" gives
    // 5, written as 0x00 0x05. The text may be at most 65533 bytes long, which the short numbers
    // passed here never come near.
    QByteArray com("\xFF\xFE", 2);
    com.append(char((text.size() + 2) >> 8)).append(char((text.size() + 2) & 0xFF)).append(text);
    return jpeg.left(2) + com + jpeg.mid(2);
}

// photos files in folder, copies of the class in turn.
QStringList MakeSchool(const QString& folder, int photos, double* megabytes) {
    // The class is written to the same folder, read into memory and removed, so in the end only
    // the numbered copies are left there.
    const QStringList pupils = MakeClass(folder);
    if (pupils.isEmpty()) return {};
    std::vector<QByteArray> class40;
    for (const QString& path : pupils) {
        QFile file(path);
        file.open(QIODevice::ReadOnly);
        class40.push_back(file.readAll());
        QFile::remove(path);
    }
    QStringList paths;
    *megabytes = 0;
    for (int i = 0; i < photos; ++i) {
        // Photo 43 repeats the picture of photo 3, but carries its own number in the comment and
        // so differs in its bytes.
        const QByteArray jpeg = WithComment(class40[i % class40.size()], QByteArray::number(i));
        const QString path =
            QDir(folder).filePath(QString("OGR_%1.jpg").arg(i + 1, 5, 10, QChar('0')));
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(jpeg) != jpeg.size()) return {};
        *megabytes += jpeg.size() / 1e6;
        paths << path;
    }
    return paths;
}

// The peak resident set since the last reset, in MiB.
long PeakSinceResetMib() {
    // The kernel gives the figure in units of 1024 bytes, hence the division. The result is -1 if
    // the file or the line is not there.
    QFile status("/proc/self/status");
    if (!status.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:")) return line.mid(6).trimmed().split(' ')[0].toLong() / 1024;
    return -1;
}

void ResetPeak() {
    // Writing 5 here makes Linux set the peak back to the present resident size, not to zero. What
    // the process already holds therefore stays in the next reading.
    QFile refs("/proc/self/clear_refs");
    if (refs.open(QIODevice::WriteOnly)) refs.write("5");
}

struct ProbeCount {
    // These starting values are what a run keeps if it never finishes. With no file in the status
    // map, PrintProbe then counts every photo as not reached.
    int exitCode = -1;
    std::map<QString, QString> status;  // by file
    QString peak;
    QString lastError;
    double ms = 0;
};

// vesika-probe on the files, in a shell that first sets the limit (0: none).
ProbeCount RunProbe(const QStringList& paths, long limitKib) {
    const QString probe = QCoreApplication::applicationDirPath() + "/vesika-probe";
    QProcess process;
    // Bash hands the first argument after the script over as $0, here the probe, and the files as
    // $@, so no path needs quoting. The limit survives exec, and as exec replaces the shell, the
    // exit status seen is the probe's own.
    const QString script = limitKib > 0 ? QString("ulimit -v %1; exec \"$0\" \"$@\"").arg(limitKib)
                                        : QString("exec \"$0\" \"$@\"");
    const auto start = Clock::now();
    process.start("bash", QStringList{"-c", script, probe} + paths);
    ProbeCount count;
    if (!process.waitForFinished(3600000)) return count;
    count.ms = MsSince(start);
    // The exit code means nothing after a crash, so an end by a signal is reported as -1.
    count.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    const QStringList lines = QString::fromUtf8(process.readAllStandardOutput()).split('\n');
    // The first line is the header and is skipped. Of each row, the first field is the file and
    // the second its status.
    for (const QString& line : lines.mid(1)) {
        if (line.startsWith("peak_rss_mib="))
            count.peak = line.mid(13);
        else if (!line.isEmpty())
            count.status[line.section(',', 0, 0)] = line.section(',', 1, 1);
    }
    const QStringList errors =
        QString::fromUtf8(process.readAllStandardError()).split('\n', Qt::SkipEmptyParts);
    if (!errors.isEmpty()) count.lastError = errors.last();
    return count;
}

void PrintProbe(const char* what, const ProbeCount& run, int photos) {
    // Counts the files under each status. Files without a row are the ones not reached: 100 photos
    // with 97 rows leave 3.
    std::map<QString, int> byStatus;
    for (const auto& [file, status] : run.status) ++byStatus[status];
    std::printf("  vesika-probe %s: exit %d in %.0f s, peak %s MiB;", what, run.exitCode,
                run.ms / 1000, qPrintable(run.peak));
    for (const auto& [status, n] : byStatus) std::printf(" %s %d", qPrintable(status), n);
    std::printf(", not reached %d\n", photos - static_cast<int>(run.status.size()));
    if (!run.lastError.isEmpty()) std::printf("    its last word: %s\n", qPrintable(run.lastError));
}

}  // namespace

void PrintSchoolBatch(int photos, long limitKib) {
    QTemporaryDir dir;
    double megabytes = 0;
    const auto making = Clock::now();
    const QStringList paths = MakeSchool(dir.path(), photos, &megabytes);
    if (paths.isEmpty()) {
        std::printf("a school of %d photos: no shared photos to make it from\n", photos);
        return;
    }
    std::printf(
        "a school of %d phone photos (the class of 40 in turn, 12 MP; %.0f MB, made in "
        "%.0f s):\n",
        photos, megabytes, MsSince(making) / 1000);

    {
        // The block ends the window and its library before the probe starts, so their memory is
        // not held beside the probe's.
        facelib::OpenCvFaceLibrary library;
        ChosenClass dialogs(paths);
        ui::TMainForm form(library, dialogs);
        form.show();
        QCoreApplication::processEvents();
        // Comes after the window is shown and just before the command, so an earlier, higher peak
        // cannot hide that of the batch. The peak is read only after the time is taken.
        ResetPeak();
        const auto start = Clock::now();
        form.Action("EnrollPictures1")->trigger();
        const double batchMs = MsSince(start);
        const long peak = PeakSinceResetMib();
        const auto& records = form.Pictures().FaceRecords();
        double kept = 0;
        int live = 0;
        // Rows without a scaled bitmap add nothing to the sum, but still count in the average,
        // which divides by all rows.
        for (const auto& record : records) {
            if (record.ScaledBitmap) kept += record.ScaledBitmap->Bytes();
            if (record.ScaledImage != 0) ++live;
        }
        std::printf(
            "  the window, default workers: %zu rows in %.0f s; peak resident %ld MiB "
            "(from just before the batch); view pictures kept %.0f KB a row on average, "
            "%d row(s) holding pixels\n",
            records.size(), batchMs / 1000, peak,
            records.empty() ? 0.0 : kept / records.size() / 1024, live);

        // A row chosen as a click would, then its picture painted.
        std::vector<double> choice;
        QRandomGenerator random(11);
        const int rows = form.lbFaceList()->count();
        // Draws up to 300 rows from a fixed seed, and the same row may come up twice. An empty
        // list leaves the loop at once.
        for (int i = 0; i < 300 && rows > 0; ++i) {
            const int row = static_cast<int>(random.bounded(static_cast<quint32>(rows)));
            const auto chosen = Clock::now();
            form.lbFaceList()->setCurrentRow(row);
            // Unlike update(), repaint() paints before it returns, so the painting falls inside
            // the measured time.
            form.imgSource()->repaint();
            choice.push_back(MsSince(chosen));
        }
        // Once sorted, 300 samples give the median at index 150, the 95th percentile at 285 and
        // the worst at 299.
        std::sort(choice.begin(), choice.end());
        if (!choice.empty())
            std::printf(
                "  row choice to picture painted, %zu random rows: median %.1f ms, "
                "95th %.1f ms, worst %.1f ms\n",
                choice.size(), choice[choice.size() / 2], choice[choice.size() * 95 / 100],
                choice.back());
    }

    if (!QFile::exists(QCoreApplication::applicationDirPath() + "/vesika-probe")) return;
    const ProbeCount free = RunProbe(paths, 0);
    PrintProbe("(no limit)", free, photos);
    const ProbeCount limited = RunProbe(paths, limitKib);
    PrintProbe(qPrintable(QString("under ulimit -v %1").arg(limitKib)), limited, photos);
    // A face the free run found must never be missing for want of memory.
    int lost = 0;
    // Counts only files that were "ok" without the limit and "noface" under it. A file with
    // another status, or none, is not lost in this sense, since no wrong answer was given for it.
    for (const auto& [file, status] : limited.status)
        if (status == "noface" && free.status.count(file) && free.status.at(file) == "ok") ++lost;
    std::printf("  under the limit, files with a face reported \"no face\": %d\n", lost);
}
