#include <QDesktopServices>

#include "ShellOpen.h"

namespace ui {

// The shell's "open" action (ShellExecuteW); Qt reports its refusal, such as
// no program being registered for the page.
std::optional<bool> OpenWithShell(const QUrl& url) {
    return QDesktopServices::openUrl(url);
}

}  // namespace ui
