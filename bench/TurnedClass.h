#pragma once

// Prints what the search of turned photos costs a class of 40 portraits made
// from the shared photos, stored without EXIF: one where every photo stands
// upright and one where 2 of them (5 %) are stored turned. For each, the
// sequential and the pipelined intake's wall time, the detections run, and
// the search of each photo with and without its turned searches, summed.
void PrintTurnedSearchCost(int runs);
