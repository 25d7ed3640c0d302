#pragma once

#include <QFont>
#include <QString>
#include <QStringList>
#include <QUrl>

class QWidget;
class QFileDialog;

namespace ui {

// The few things that need a person: file choice, boxes and the browser.
// Tests put a scripted stand-in in their place.
class Dialogs {
public:
    virtual ~Dialogs() = default;
    // Full paths in the dialog's order; empty when cancelled.
    virtual QStringList ChoosePictures(QWidget* parent, const QString& preselected) = 0;
    virtual void Message(QWidget* parent, const QString& caption, const QString& text) = 0;
    virtual bool ConfirmExit(QWidget* parent) = 0;
    virtual void OpenUrl(const QUrl& url) = 0;
};

// The real ones.
class QtDialogs : public Dialogs {
public:
    QStringList ChoosePictures(QWidget* parent, const QString& preselected) override;
    void Message(QWidget* parent, const QString& caption, const QString& text) override;
    bool ConfirmExit(QWidget* parent) override;
    void OpenUrl(const QUrl& url) override;
};

// The open dialog as the open command shows it: several existing picture
// files, one filter, resizable, the previous choice's first file filled in.
QFileDialog* MakePictureDialog(QWidget* parent, const QString& preselected);

// The system's sans serif at the pixel size of the 8-point font the layout
// was measured in, so texts fit their places.
QFont ProgramFont();

// Name filter patterns that match .jpg, .jpeg and .bmp in any letter case.
QStringList PictureFilePatterns();

}  // namespace ui
