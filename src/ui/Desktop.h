#pragma once

#include <QUrl>
#include <optional>

// Where the window's dealings with the desktop differ between systems.
namespace ui {

// Where the system's shell opens a page itself and says whether it could
// (Windows), whether it did; elsewhere nothing, and the caller starts and
// watches an opener program.
std::optional<bool> OpenWithShell(const QUrl& url);

// Whether the system's open dialog matches file names without regard to
// letter case (Windows); its patterns then have no [jJ] classes, which it
// would not understand.
bool FileDialogIgnoresCase();

}  // namespace ui
