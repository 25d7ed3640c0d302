#pragma once

#include <QStringList>

#include "BatchSummary.h"
#include "IntakePipeline.h"
#include "PictureList.h"

namespace core {

// Takes in one file: load, scale to the view, show, detect, first thumbnail.
// A file that fails is removed again and reported. batchSize is the number of
// files chosen together; it decides between a log line and a box. False when
// memory ran out: the file was refused and the batch must stop.
bool AddPicture(PictureList& pictures, const QString& path, int batchSize);

// The same with the file read, scaled and searched ahead by a worker: every
// step the list and the window see is the same, and a picture that failed
// there fails here with the same box. One prepared for another view size is
// taken in afresh.
bool AddPicture(PictureList& pictures, const QString& path, int batchSize,
                const PreparedPicture& prepared);

// The open command's batch: each path in order until memory runs out or the
// user asks it to stop (the file in hand is finished first). With a pipeline
// that has workers, they prepare the next files ahead while this thread takes
// them in one by one. summary, when given, counts what became of each file.
void EnrollPictures(PictureList& pictures, const QStringList& paths,
                    IntakePipeline* pipeline = nullptr, BatchSummary* summary = nullptr);

}  // namespace core
