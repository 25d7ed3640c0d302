#pragma once

#include <QKeySequence>
#include <QString>

namespace ui {

// A command's tooltip with its key after it, so pointing at a button teaches
// the key that spares the mouse next time.
class KeyHint {
public:
    static QString Of(const QString& hint, const QKeySequence& key);
};

}  // namespace ui
