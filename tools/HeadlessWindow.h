/*
 * Stands in for the main window by holding rows, selection, frame and view size in plain members,
 * which the getters hand back. Log lines and message texts pile up in public lists for the caller
 * to read, while drawing, progress and enabling calls do nothing.
 */
#pragma once

#include <QStringList>

#include "WindowPort.h"

// A window with no screen: keeps the state the core sets, for tools and
// benchmarks that run the real intake without a display.
class HeadlessWindow : public core::WindowPort {
public:
    explicit HeadlessWindow(QSize view = {705, 476}) : m_view(view) {}

    QStringList log;
    QStringList messages;

    QSize PictureViewSize() const override { return m_view; }
    void ShowPicture(const QImage&) override {}
    void ClearPicture() override {}
    QRect FrameBounds() const override { return m_frame; }
    void SetFrameBounds(const QRect& bounds) override { m_frame = bounds; }
    // Hiding leaves m_frame alone, so FrameBounds reports the last rectangle set, whether or not
    // the frame would be visible.
    void HideFrame() override {}
    void ShowFrame() override {}
    void AddRow(const QString& text) override { m_rows << text; }
    void SelectRow(int row) override { m_selected = row; }
    int SelectedRow() const override { return m_selected; }
    void DeleteRow(int row) override { m_rows.removeAt(row); }
    void DeleteAllRows() override {
        m_rows.clear();
        // With no rows left, an old index would point at nothing; -1 means no selection, as at the
        // start.
        m_selected = -1;
    }
    int RowCount() const override { return static_cast<int>(m_rows.size()); }
    void RepaintFaceList() override {}
    void AppendLog(const QString& line) override { log << line; }
    void ShowMessage(const QString&, const QString& text) override { messages << text; }
    void ProcessPendingEvents() override {}
    void SetWindowEnabled(bool) override {}
    void ShowBatchProgress(int, int) override {}
    void SetFaceCommandsEnabled(bool) override {}

private:
    QSize m_view;
    QRect m_frame{8, 8, 109, 124};
    QStringList m_rows;
    int m_selected = -1;
};
