/*
 * Shows the face list's model a second time as a grid of cells and keeps one current row between
 * the two. A move in the list reaches the grid through FollowListRow, and a move in the grid
 * reaches the list through ChooseRow; m_following marks the first kind so that it is not sent
 * back. Toggle opens, raises or leaves the window, which is only hidden and goes on following the
 * list meanwhile.
 */
#include "ClassOverview.h"

#include <QKeyEvent>
#include <QLabel>
#include <QListView>
#include <QScreen>
#include <QVBoxLayout>

#include "FaceList.h"
#include "OverviewDelegate.h"

namespace ui {

ClassOverview::ClassOverview(FaceList& list, QWidget* mainWindow)
    : QWidget(mainWindow, Qt::Window),
      m_list(list),
      m_mainWindow(mainWindow),
      m_grid(new QListView(this)),
      m_hint(new QLabel(this)) {
    setObjectName("ClassOverview");
    m_grid->setObjectName("OverviewGrid");
    m_grid->setViewMode(QListView::IconMode);
    m_grid->setMovement(QListView::Static);
    m_grid->setResizeMode(QListView::Adjust);
    m_grid->setWrapping(true);
    m_grid->setUniformItemSizes(true);
    m_grid->setGridSize(OverviewDelegate::CellSize());
    m_grid->setSpacing(0);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_grid->setItemDelegate(new OverviewDelegate(list, m_grid));
    // The face list's own rows: added, removed and renamed in one place.
    m_grid->setModel(list.model());

    m_hint->setObjectName("OverviewHint");
    m_hint->setText(
        QStringLiteral("Oklar ve Page Up/Page Down: gezin · Enter ya da çift tık: resme git · "
                       "Delete: listeden çıkar · Esc: kapat"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 2);
    layout->setSpacing(2);
    layout->addWidget(m_grid);
    layout->addWidget(m_hint);

    connect(&list, &QListWidget::currentRowChanged, this, &ClassOverview::FollowListRow);
    // The two views share a model but not a selection, so the current cell has to be passed on by
    // hand. The grid's selection model comes with setModel, so this connection must follow that
    // call.
    connect(m_grid->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current) {
                if (!m_following && current.isValid()) ChooseRow(current.row());
            });
    connect(m_grid, &QListView::activated, this, &ClassOverview::GoToMainWindow);
    // An item view paints on its viewport, so that is the widget to update.
    connect(&list, &FaceList::rowsRepainted, m_grid->viewport(), qOverload<>(&QWidget::update));
    connect(list.model(), &QAbstractItemModel::rowsInserted, this, &ClassOverview::UpdateTitle);
    connect(list.model(), &QAbstractItemModel::rowsRemoved, this, &ClassOverview::UpdateTitle);
    connect(list.model(), &QAbstractItemModel::modelReset, this, &ClassOverview::UpdateTitle);
    UpdateTitle();
}

void ClassOverview::Toggle() {
    // A window that is visible but behind another is brought forward below instead of being
    // closed.
    if (isVisible() && isActiveWindow()) {
        GoToMainWindow();
        return;
    }
    FollowListRow(m_list.currentRow());
    if (!isVisible()) {
        // The whole screen even where no window manager maximises it.
        setGeometry(m_mainWindow->screen()->availableGeometry());
        showMaximized();
    }
    raise();
    activateWindow();
    m_grid->setFocus();
}

void ClassOverview::FollowListRow(int row) {
    // setCurrentIndex emits currentChanged before it returns, so the flag must be up around it or
    // the grid's move would count as the user's choice.
    m_following = true;
    const QModelIndex index = m_grid->model()->index(row, 0);
    if (index.isValid()) {
        m_grid->setCurrentIndex(index);
        m_grid->scrollTo(index);
    } else {
        // With no current row the list reports -1, which gives an invalid index and clears the
        // grid's current cell.
        m_grid->setCurrentIndex(QModelIndex());
    }
    m_following = false;
}

void ClassOverview::ChooseRow(int row) {
    // As the user's own choice in the face list: the picture and frame show.
    if (row != m_list.currentRow()) m_list.setCurrentRow(row);
}

void ClassOverview::GoToMainWindow() {
    hide();
    m_mainWindow->raise();
    m_mainWindow->activateWindow();
}

void ClassOverview::UpdateTitle() {
    setWindowTitle(
        QStringLiteral("Sınıfa Genel Bakış: %1 öğrenci").arg(m_grid->model()->rowCount()));
}

void ClassOverview::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        GoToMainWindow();
        return;
    }
    QWidget::keyPressEvent(event);
}

}  // namespace ui
