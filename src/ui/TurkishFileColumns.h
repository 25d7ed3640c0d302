#pragma once

#include <QIdentityProxyModel>

namespace ui {

// The open dialog's size, type and date columns in the program's language:
// Qt's file model writes them in the system's locale, and Qt's Turkish
// translation lacks the word "Folder".
class TurkishFileColumns : public QIdentityProxyModel {
    Q_OBJECT
public:
    explicit TurkishFileColumns(QObject* parent = nullptr);
    QVariant data(const QModelIndex& index, int role) const override;
};

}  // namespace ui
