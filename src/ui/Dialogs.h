#pragma once

#include <QFont>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <functional>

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
    // Before the clear command throws away thumbnails not saved yet.
    virtual bool ConfirmClear(QWidget* parent) = 0;
    // Asks the desktop to show url and returns at once; failed runs when
    // that did not succeed, however late it turns out.
    virtual void OpenUrl(const QUrl& url, std::function<void()> failed) = 0;
};

// The real ones.
class QtDialogs : public Dialogs {
public:
    QStringList ChoosePictures(QWidget* parent, const QString& preselected) override;
    void Message(QWidget* parent, const QString& caption, const QString& text) override;
    bool ConfirmExit(QWidget* parent) override;
    bool ConfirmClear(QWidget* parent) override;
    void OpenUrl(const QUrl& url, std::function<void()> failed) override;
};

// Hands url to the desktop's opener and watches it without waiting; failed
// runs if it cannot be started or ends unsuccessfully.
void OpenInBrowser(const QUrl& url, std::function<void()> failed);

// The open dialog as the open command shows it: several existing picture
// files, one filter, resizable, the previous choice's first file filled in.
QFileDialog* MakePictureDialog(QWidget* parent, const QString& preselected);

// The system's sans serif at 11 pixels, the size the window's fixed places
// and sizes are made for, so texts fit them.
QFont ProgramFont();

// Name filter patterns that match .jpg, .jpeg and .bmp in any letter case.
QStringList PictureFilePatterns();

}  // namespace ui
