#pragma once

#include <QByteArray>
#include <QStringList>

#include "Dialogs.h"

// A JPEG with an EXIF block saying it is stored on its side (orientation 6),
// as phones write their portraits.
QByteArray WithOrientation6(const QByteArray& jpeg);

// 40 phone photos (12 MP) into folder as a class brings them: 27 portraits,
// 13 of them stored on their side; 13 landscapes, 6 without a face and 7 with
// a small one; shuffled. Empty when the shared photos are missing.
QStringList MakeClass(const QString& folder);

// Prints what a class of 40 phone photos costs, made here from the shared
// photos: the one-core floor (decodeQuarter on each file in turn), the
// sequential intake and the intake with its workers, wall and CPU time each,
// the workers' CPU by thread, the open command in the real window beside
// vesika-probe with the same default workers, and whether the probe gives
// the same CSV and thumbnails with 0, 1 and 2 workers.
void PrintClassBatch(int runs, bool (*decodeQuarter)(const QByteArray& jpeg));

// The open dialog answered with the class; nothing else is asked.
class ChosenClass : public ui::Dialogs {
public:
    explicit ChosenClass(QStringList paths) : m_paths(std::move(paths)) {}
    QStringList ChoosePictures(QWidget*, const QString&) override { return m_paths; }
    void Message(QWidget*, const QString&, const QString&) override {}
    bool ConfirmExit(QWidget*) override { return true; }
    bool ConfirmClear(QWidget*) override { return true; }
    void OpenUrl(const QUrl&, std::function<void()>) override {}

private:
    QStringList m_paths;
};
