#pragma once

// Prints what a whole school in one batch costs: photos phone-sized copies of
// the class of 40 (each with a comment of its own, so no two files are the
// same), taken in by the real window with its default workers; the peak
// memory of that batch, the bytes kept per row, and the time from a row
// chosen to its picture painted. Then vesika-probe on the same files, free
// and under an address-space limit of limitKib, with what became of each file.
void PrintSchoolBatch(int photos, long limitKib);
