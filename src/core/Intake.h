#pragma once

#include <QStringList>

#include "PictureList.h"

namespace core {

// Takes in one file: load, scale to the view, show, detect, first thumbnail.
// A file that fails is removed again and reported. batchSize is the number of
// files chosen together; it decides between a log line and a box. False when
// memory ran out: the file was refused and the batch must stop.
bool AddPicture(PictureList& pictures, const QString& path, int batchSize);

// The open command's batch: each path in order, with the window disabled
// while the file is taken in, until memory runs out.
void EnrollPictures(PictureList& pictures, const QStringList& paths);

}  // namespace core
