/*
 * Appends the key as the platform writes it, such as "(Ctrl+O)"; without a key the hint stays
 * bare.
 */
#include "KeyHint.h"

namespace ui {

QString KeyHint::Of(const QString& hint, const QKeySequence& key) {
    if (key.isEmpty()) return hint;
    return QStringLiteral("%1 (%2)").arg(hint, key.toString(QKeySequence::NativeText));
}

}  // namespace ui
