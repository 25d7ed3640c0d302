/*
 * Leaves OpenInBrowser to find xdg-open itself and PictureFilePatterns to spell out both letter
 * cases.
 */
#include "Desktop.h"

namespace ui {

std::optional<bool> OpenWithShell(const QUrl&) {
    return std::nullopt;
}

bool FileDialogIgnoresCase() {
    return false;
}

}  // namespace ui
