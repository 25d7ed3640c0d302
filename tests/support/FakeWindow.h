/*
 * Implements core::WindowPort in memory, so code that drives the window can run without a screen.
 * Setters store their argument in a public field and add a line to the journal, while getters hand
 * the fields back. A test can therefore preset the view size, frame or selection, run the code,
 * then compare the fields for the end result and the journal for the order of steps.
 */
#pragma once

#include <QStringList>

#include "WindowPort.h"

// Stands in for the main window: keeps the state a user would see and a
// journal of every call, in order.
class FakeWindow : public core::WindowPort {
public:
    QSize viewSize{705, 476};
    QStringList rows;
    int selected = -1;
    QRect frame{8, 8, 109, 124};
    bool frameVisible = true;
    QImage picture;  // null while the view is blank
    QStringList log;
    QStringList messages;  // "caption|text"
    bool windowEnabled = true;
    bool commandsEnabled = false;
    QStringList journal;

    // The getters are const and leave no journal entry, so extra queries do not disturb a
    // comparison of the journal.
    QSize PictureViewSize() const override { return viewSize; }
    void ShowPicture(const QImage& p) override {
        picture = p;
        // The journal holds only the size; the pixels are to be checked in picture.
        journal << QString("show %1x%2").arg(p.width()).arg(p.height());
    }
    void ClearPicture() override {
        picture = QImage();
        journal << "blank";
    }
    QRect FrameBounds() const override { return frame; }
    // The rectangle is stored as given, without clamping to the view.
    void SetFrameBounds(const QRect& r) override {
        frame = r;
        journal << QString("frame %1,%2 %3x%4")
                       .arg(r.left())
                       .arg(r.top())
                       .arg(r.width())
                       .arg(r.height());
    }
    void HideFrame() override {
        frameVisible = false;
        journal << "hide frame";
    }
    void ShowFrame() override {
        frameVisible = true;
        journal << "show frame";
    }
    void AddRow(const QString& text) override {
        rows << text;
        journal << "add row " + text;
    }
    void SelectRow(int row) override {
        selected = row;
        journal << QString("select %1").arg(row);
    }
    int SelectedRow() const override { return selected; }
    void DeleteRow(int row) override {
        rows.removeAt(row);
        // The selection is cleared only when its own row goes: with row 2 selected, deleting row 0
        // leaves selected at 2.
        if (selected == row) selected = -1;
        journal << QString("delete row %1").arg(row);
    }
    void DeleteAllRows() override {
        rows.clear();
        selected = -1;
        journal << "delete all rows";
    }
    int RowCount() const override { return static_cast<int>(rows.size()); }
    void RepaintFaceList() override { journal << "repaint list"; }
    void AppendLog(const QString& line) override {
        log << line;
        journal << "log " + line;
    }
    void ShowMessage(const QString& caption, const QString& text) override {
        messages << caption + "|" + text;
        journal << "message " + caption + "|" + text;
    }
    // No events are run, so nothing can call back into the code under test here.
    void ProcessPendingEvents() override { journal << "events"; }
    void SetWindowEnabled(bool enabled) override {
        windowEnabled = enabled;
        journal << (enabled ? "enable window" : "disable window");
    }
    void ShowBatchProgress(int done, int total) override {
        // A total of 0 stands for hiding the progress display.
        journal << (total ? QString("progress %1/%2").arg(done).arg(total) : "progress hidden");
    }
    void SetFaceCommandsEnabled(bool enabled) override {
        commandsEnabled = enabled;
        journal << (enabled ? "enable commands" : "disable commands");
    }
};
