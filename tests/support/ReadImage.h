#pragma once

#include <QImage>
#include <QString>

namespace fixtures {

// A picture file as Qt reads it, or, where Qt has no JPEG plugin (the
// Windows build), a JPEG decoded by libjpeg with its default settings, as
// Qt's plugin does. Null if neither can.
QImage ReadImage(const QString& path);

// The shared Grace Hopper portrait, or Debian's copy of it where the shared
// photos are absent; null when neither is there.
QImage SharedPortrait();

}  // namespace fixtures
