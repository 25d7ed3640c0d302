/*
 * Answers display-text requests for a file model's size, type and date columns through the default
 * QLocale, and hands the rest to the base class.
 */
#include "TurkishFileColumns.h"

#include <QDateTime>
#include <QFileSystemModel>
#include <QLocale>

namespace ui {
namespace {

enum Column { kName, kSize, kType, kDate };

}  // namespace

TurkishFileColumns::TurkishFileColumns(QObject* parent) : QIdentityProxyModel(parent) {}

QVariant TurkishFileColumns::data(const QModelIndex& index, int role) const {
    const auto* files = qobject_cast<const QFileSystemModel*>(sourceModel());
    // Another kind of source model passes through untouched, as do icons, other roles and the file
    // names.
    if (!files || role != Qt::DisplayRole || index.column() == kName)
        return QIdentityProxyModel::data(index, role);
    const QModelIndex source = mapToSource(index);
    const QLocale locale;  // the program's: Turkish
    switch (index.column()) {
        case kSize:
            // A folder keeps the model's own size text, through the last return.
            if (files->isDir(source)) break;
            return locale.formattedDataSize(files->size(source));
        case kType:
            if (files->isDir(source)) return QStringLiteral("Klasör");
            break;
        case kDate:
            return locale.toString(files->lastModified(source), QLocale::ShortFormat);
    }
    return QIdentityProxyModel::data(index, role);
}

}  // namespace ui
