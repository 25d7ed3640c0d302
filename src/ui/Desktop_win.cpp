#include <QDesktopServices>

#include "Desktop.h"

namespace ui {

// The shell's "open" action (ShellExecuteW); Qt reports its refusal, such as
// no program being registered for the page.
std::optional<bool> OpenWithShell(const QUrl& url) {
    return QDesktopServices::openUrl(url);
}

bool FileDialogIgnoresCase() {
    return true;
}

}  // namespace ui
