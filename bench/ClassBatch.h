#pragma once

#include <QByteArray>

// A JPEG with an EXIF block saying it is stored on its side (orientation 6),
// as phones write their portraits.
QByteArray WithOrientation6(const QByteArray& jpeg);

// Prints what a class of 40 phone photos costs, made here from the shared
// photos: the one-core floor (decodeQuarter on each file in turn), the
// sequential intake and the intake with its workers, wall and CPU time each,
// the workers' CPU by thread, the open command in the real window beside
// vesika-probe with the same default workers, and whether the probe gives
// the same CSV and thumbnails with 0, 1 and 2 workers.
void PrintClassBatch(int runs, bool (*decodeQuarter)(const QByteArray& jpeg));
