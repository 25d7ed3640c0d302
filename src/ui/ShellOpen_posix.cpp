/*
 * Opens nothing and returns an empty optional whatever the URL.
 */
#include "ShellOpen.h"

namespace ui {

std::optional<bool> OpenWithShell(const QUrl&) {
    return std::nullopt;
}

}  // namespace ui
