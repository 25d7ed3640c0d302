#pragma once

#include <QUrl>
#include <optional>

namespace ui {

// Where the system's shell opens a page itself and says whether it could
// (Windows), whether it did; elsewhere nothing, and the caller starts and
// watches an opener program.
std::optional<bool> OpenWithShell(const QUrl& url);

}  // namespace ui
