/*
 * Implements the lists of table rows. The Grid functions supply the row colours and the rule that
 * orders a table by a clicked column, under an index named "Temp" plus the field. TDBGrid joins a
 * TTableModel to its own header, row indicator and delegate. It keeps the table's current record
 * and the view's current row in step both ways: FollowTable carries the record to the view and
 * FollowView carries the row to the table, with m_following stopping each from starting the other.
 * The header draws its arrow by asking SortedBy about each model column, so the arrow follows
 * whichever sort index the table has active.
 */
#include "ui/Grid.h"

#include "core/Errors.h"
#include "data/Table.h"
#include "data/TableModel.h"
#include "ui/Look.h"

#include <QApplication>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScopedValueRollback>
#include <QStyleOptionHeader>
#include <QToolTip>

#include <algorithm>
#include <utility>

namespace {

// Linear, case-insensitive search that returns the first match; nullptr when nothing matches,
// which makes SortedBy report the table as unsorted.
const TIndexDef* FindIndex(const TTable& table, const QString& name)
{
    for (const TIndexDef& def : table.IndexDefs())
        if (def.Name.compare(name, Qt::CaseInsensitive) == 0)
            return &def;
    return nullptr;
}

QPixmap DrawArrow(bool descending)
{
    constexpr int Size = 10;
    QPixmap pixmap(Size, Size);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    if (descending) {
        path.moveTo(1, 2.5);
        path.lineTo(Size - 1, 2.5);
        path.lineTo(Size / 2.0, Size - 1.5);
    } else {
        path.moveTo(1, Size - 2.5);
        path.lineTo(Size - 1, Size - 2.5);
        path.lineTo(Size / 2.0, 1.5);
    }
    path.closeSubpath();
    p.setPen(QPen(QColor(30, 40, 100), 1));
    p.setBrush(QColor(70, 100, 190));
    p.drawPath(path);
    p.end();
    return pixmap;
}

} // namespace

// ---------------------------------------------------------------------------
// The sorting rule and the colours
// ---------------------------------------------------------------------------

namespace Grid {

QColor SelectedBackground()
{
    return QColor(70, 80, 210);
}

QColor SelectedText()
{
    return QColor(255, 255, 255);
}

QColor OddRowBackground()
{
    return QColor(210, 230, 250);
}

QColor EvenRowBackground()
{
    return QColor(255, 255, 255);
}

TRowColours ListColours()
{
    // The final true means a read-only list highlights its current row only while it has the
    // keyboard focus.
    return {OddRowBackground(), EvenRowBackground(), SelectedBackground(), SelectedText(), true};
}

TRowColours EditedListColours()
{
    // The final false inverts that: the edited list highlights its current row only while the
    // focus is elsewhere.
    return {QColor(220, 250, 250), QColor(255, 255, 255), QColor(0, 0, 128), QColor(255, 255, 255), false};
}

QPixmap SortArrow(bool descending)
{
    // Function-local statics draw each arrow once, on the first call, and hand out copies after
    // that.
    static const QPixmap ascendingArrow = DrawArrow(false);
    static const QPixmap descendingArrow = DrawArrow(true);
    return descending ? descendingArrow : ascendingArrow;
}

QString SortIndexName(const QString& columnField)
{
    return QStringLiteral("Temp") + columnField;
}

bool SortedBy(const TTable& table, const QString& columnField, bool* descending)
{
    // Two checks are needed: the table's active index must carry this column's name, and its
    // definition must be found so that its direction can be read. `descending` is written only
    // when both checks pass.
    const QString name = SortIndexName(columnField);
    if (table.IndexName().compare(name, Qt::CaseInsensitive) != 0)
        return false;
    const TIndexDef* def = FindIndex(table, name);
    if (!def)
        return false;
    if (descending)
        *descending = def->Descending;
    return true;
}

void SortByColumn(TTable& table, const QString& columnField, const QString& keyField)
{
    bool wasDescending = false;
    // This toggles the direction. If the table is active on this column's index ascending,
    // SortedBy gives true with wasDescending false, so the new index is descending; a further
    // click gives ascending again. A different or unsorted column makes SortedBy false, so it
    // starts ascending.
    const bool descending = SortedBy(table, columnField, &wasDescending) && !wasDescending;
    const QString name = SortIndexName(columnField);
    // Deleting the active index falls back to the natural order and defining
    // it again re-sorts: the views are told once, at the end.
    const TControlsDisabled held(table);
    // The old definition is removed so that the new one, under the same name, carries the new
    // direction and key field.
    if (table.HasIndex(name))
        table.DeleteIndex(name);
    table.AddIndex(name, keyField, descending);
    // Activating the index by name is what reorders the table; the views hear of it when `held` is
    // released at the end of the scope.
    table.SetIndexName(name);
}

} // namespace Grid

// ---------------------------------------------------------------------------
// TGridDelegate
// ---------------------------------------------------------------------------

TGridDelegate::TGridDelegate(TDBGrid* grid)
    : QStyledItemDelegate(grid)
    , m_grid(grid)
{
}

QColor TGridDelegate::BackgroundOf(int row, bool highlighted) const
{
    if (highlighted)
        return m_colours.Highlight;
    // Row 0 holds record number 1, an odd one.
    return row % 2 == 0 ? m_colours.OddRow : m_colours.EvenRow;
}

QColor TGridDelegate::ForegroundOf(bool highlighted) const
{
    return highlighted ? m_colours.HighlightText : m_text;
}

bool TGridDelegate::Highlighted(bool selected, bool listFocused) const
{
    // The highlight shows when the row is selected and the focus state matches HighlightWithFocus.
    // For the edited list (false), a focused list gives true == false, so no highlight; an
    // unfocused one gives a highlight.
    return selected && listFocused == m_colours.HighlightWithFocus;
}

void TGridDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QStyleOptionViewItem opt(option);
    initStyleOption(&opt, index);
    // Selection is read from the incoming option, and focus from the grid, which also counts its
    // focus holder.
    const bool highlighted = Highlighted(option.state & QStyle::State_Selected, m_grid->HasListFocus());
    const QColor background = BackgroundOf(index.row(), highlighted);
    const QColor foreground = ForegroundOf(highlighted);

    // The cell is filled first, so the style draws its text on top of the row colour.
    painter->fillRect(opt.rect, background);
    // The style draws the value in the usual way, on our colours: no
    // selection or hover panel of its own.
    opt.state &= ~(QStyle::State_Selected | QStyle::State_HasFocus | QStyle::State_MouseOver);
    opt.backgroundBrush = background;
    // A disabled list writes its rows in the style's greyed text.
    Look::SetEnabledColor(opt.palette, {QPalette::Text, QPalette::WindowText, QPalette::HighlightedText}, foreground);
    const QWidget* widget = opt.widget;
    // When the option names no widget, the application's style is used.
    QStyle* style = widget ? widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget);
}

QWidget* TGridDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                                     const QModelIndex& index) const
{
    // The newest editor is kept in a QPointer, which becomes null when that editor is destroyed,
    // so OpenEditor returns null once editing ends. The member is mutable because createEditor is
    // const.
    m_editor = QStyledItemDelegate::createEditor(parent, option, index);
    return m_editor;
}

// ---------------------------------------------------------------------------
// TGridHeader
// ---------------------------------------------------------------------------

TGridHeader::TGridHeader(QWidget* parent)
    : QHeaderView(Qt::Horizontal, parent)
{
    // Titles are clickable so that sectionClicked can feed TitleClick. The built-in sort indicator
    // stays off because paintSection draws its own arrow. Mouse tracking delivers MouseMove with
    // no button pressed, for the hand pointer.
    setSectionsClickable(true);
    setSectionsMovable(false);
    setHighlightSections(false);
    setSortIndicatorShown(false);
    setStretchLastSection(false);
    setSectionResizeMode(QHeaderView::Fixed);
    viewport()->setMouseTracking(true);
}

bool TGridHeader::OverTitle(const QPoint& pos) const
{
    // logicalIndexAt gives -1 to the right of the last title, so empty header space does not count
    // as a title.
    return pos.y() >= 0 && pos.y() < viewport()->height() && logicalIndexAt(pos) >= 0;
}

int TGridHeader::ArrowColumn(bool* descending) const
{
    const auto* tableModel = qobject_cast<const TTableModel*>(model());
    // Returns -1 when the model is not a TTableModel or has no table.
    if (!tableModel || !tableModel->Table())
        return -1;
    const TTable& table = *tableModel->Table();
    const auto& columns = tableModel->Columns();
    for (int column = 0; column < columns.size(); ++column)
        if (Grid::SortedBy(table, columns.at(column).Field, descending))
            return column;
    return -1;
}

QRect TGridHeader::ArrowRect(int column) const
{
    // The ascending arrow serves only for its size, which is the same for both directions.
    const QPixmap arrow = Grid::SortArrow(false);
    const int right = sectionViewportPosition(column) + sectionSize(column);
    // This matches where paintSection draws, since rect.right() + 1 is the section's right edge.
    return QRect(QPoint(right - 18, (viewport()->height() - arrow.height()) / 2), arrow.size());
}

void TGridHeader::paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const
{
    // The style may leave a clip of its own behind; the arrow is drawn
    // on a clean painter.
    painter->save();
    QHeaderView::paintSection(painter, rect, logicalIndex);
    painter->restore();
    bool descending = false;
    // The arrow column is worked out again for each section painted, so it always matches the
    // table's current index.
    if (ArrowColumn(&descending) != logicalIndex)
        return;
    const QPixmap arrow = Grid::SortArrow(descending);
    painter->drawPixmap(rect.right() + 1 - 18, rect.top() + (rect.height() - arrow.height()) / 2, arrow);
}

void TGridHeader::UpdatePointer(const QPoint& pos)
{
    if (OverTitle(pos))
        viewport()->setCursor(Qt::PointingHandCursor);
    else
        viewport()->unsetCursor();
}

bool TGridHeader::viewportEvent(QEvent* event)
{
    switch (event->type()) {
    case QEvent::MouseMove: UpdatePointer(static_cast<QMouseEvent*>(event)->position().toPoint()); break;
    // Leaving the header always drops the hand pointer.
    case QEvent::Leave: viewport()->unsetCursor(); break;
    case QEvent::ToolTip: {
        // The list's hint belongs to the titles: it invites a click on them.
        const auto* help = static_cast<QHelpEvent*>(event);
        if (!m_hint.isEmpty() && OverTitle(help->pos()))
            QToolTip::showText(help->globalPos(), m_hint, viewport());
        else
            QToolTip::hideText();
        // The event is always consumed, so the base class never shows a tooltip of its own here.
        return true;
    }
    default: break;
    }
    return QHeaderView::viewportEvent(event);
}

// ---------------------------------------------------------------------------
// TGridIndicator
// ---------------------------------------------------------------------------

TGridIndicator::TGridIndicator(QWidget* parent)
    : QHeaderView(Qt::Vertical, parent)
{
    setSectionsClickable(false);
    setHighlightSections(false);
    setSectionResizeMode(QHeaderView::Fixed);
    // Rows 17 pixels high in a strip 11 pixels wide, neither of which the user can resize.
    setDefaultSectionSize(17);
    setMinimumSectionSize(17);
    setFixedWidth(11);
}

void TGridIndicator::paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const
{
    QStyleOptionHeader opt;
    initStyleOption(&opt);
    opt.rect = rect;
    opt.section = logicalIndex;
    style()->drawControl(QStyle::CE_HeaderSection, &opt, painter, this);

    // The parent is the view that installed this header; only the section of that view's current
    // row gets the triangle.
    const auto* view = qobject_cast<const QAbstractItemView*>(parentWidget());
    if (!view || view->currentIndex().row() != logicalIndex)
        return;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(Qt::NoPen);
    painter->setBrush(palette().color(QPalette::ButtonText));
    const QPointF c = QRectF(rect).center();
    QPainterPath triangle;
    // A right-pointing triangle 5 pixels wide and 8 tall, centred in the section and filled in the
    // palette's button text colour.
    triangle.moveTo(c.x() - 2.5, c.y() - 4);
    triangle.lineTo(c.x() + 2.5, c.y());
    triangle.lineTo(c.x() - 2.5, c.y() + 4);
    triangle.closeSubpath();
    painter->drawPath(triangle);
    painter->restore();
}

// ---------------------------------------------------------------------------
// TDBGrid
// ---------------------------------------------------------------------------

TDBGrid::TDBGrid(QWidget* parent)
    : QTableView(parent)
    , m_header(new TGridHeader(this))
    , m_indicator(new TGridIndicator(this))
    , m_delegate(new TGridDelegate(this))
{
    setHorizontalHeader(m_header);
    setVerticalHeader(m_indicator);
    setItemDelegate(m_delegate);
    // Whole-row, single selection; cells stay read-only until SetEditable switches edit triggers
    // on.
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setTabKeyNavigation(false);
    setShowGrid(true);
    setWordWrap(false);
    setCornerButtonEnabled(false);
    setAlternatingRowColors(false);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);

    connect(m_header, &QHeaderView::sectionClicked, this, Guarded([this](int column) { Q_EMIT TitleClick(column); }));
    // The highlight of the current row follows the keyboard focus of the list
    // and of its focus holder.
    connect(qApp, &QApplication::focusChanged, this, Guarded([this](QWidget*, QWidget*) { RepaintRows(); }));
}

TTable* TDBGrid::Table() const
{
    return m_model ? m_model->Table() : nullptr;
}

void TDBGrid::SetTableModel(TTableModel* model)
{
    m_model = model;
    // Passing null detaches the grid: it keeps no connections and follows nothing.
    setModel(model);
    if (!model)
        return;
    // The table link is made only if the model already has a table at this point.
    if (TTable* table = model->Table())
        connect(table, &TTable::CurrentChanged, this, Guarded([this](int) { FollowTable(); }));
    // After a reset the selection is placed again on the table's current record.
    connect(model, &QAbstractItemModel::modelReset, this, Guarded([this] { FollowTable(); }));
    connect(selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            Guarded([this](const QModelIndex& current, const QModelIndex&) {
                if (current.isValid())
                    FollowView(current.row());
                m_indicator->viewport()->update();
            }));
    // Selects the table's current record right away, before any signal arrives.
    FollowTable();
}

void TDBGrid::SetEditable(bool editable)
{
    if (m_model)
        m_model->SetEditable(editable);
    setEditTriggers(editable ? QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                                   QAbstractItemView::AnyKeyPressed | QAbstractItemView::SelectedClicked
                             : QAbstractItemView::NoEditTriggers);
}

void TDBGrid::EditCurrentRow(int column)
{
    // The view is first brought to the table's current record, so the editor opens on that
    // record's row.
    FollowTable();
    const QModelIndex index = m_model ? m_model->index(m_model->CurrentRow(), column) : QModelIndex();
    // Does nothing when there is no model or the model's current row gives no valid cell.
    if (!index.isValid())
        return;
    setCurrentIndex(index);
    edit(index);
}

void TDBGrid::CommitEdit()
{
    QWidget* editor = m_delegate->OpenEditor();
    // Acts only while an edit is really open; with no editor open this does nothing.
    if (state() != QAbstractItemView::EditingState || !editor)
        return;
    commitData(editor);
    closeEditor(editor, QAbstractItemDelegate::NoHint);
}

void TDBGrid::SetDetailColor(const QColor& color)
{
    m_delegate->SetTextColor(color);
    QPalette pal = m_header->palette();
    // The same colour rule goes to the titles, so text and titles change together.
    Look::SetEnabledColor(pal, {QPalette::ButtonText, QPalette::WindowText, QPalette::Text}, color);
    m_header->setPalette(pal);
    viewport()->update();
}

void TDBGrid::SetFocusHolder(QWidget* holder)
{
    m_focusHolder = holder;
}

bool TDBGrid::HasListFocus() const
{
    // A disabled list shows no highlight, even while its focus holder (which
    // stays enabled) has the keyboard.
    return isEnabled() && (hasFocus() || (m_focusHolder && m_focusHolder->hasFocus()));
}

void TDBGrid::SetColumnWidths(const QVector<int>& widths)
{
    for (int column = 0; column < widths.size(); ++column)
        setColumnWidth(column, widths.at(column));
}

void TDBGrid::FollowTable()
{
    TTable* table = Table();
    // A frozen table shows what it showed: its cursor may be anywhere.
    if (m_following || !table || !table->Active() || table->ControlsDisabled())
        return;
    const int row = m_model->CurrentRow();
    const QScopedValueRollback<bool> following(m_following, true);
    // A row outside the model's rows clears the selection, so no row shows as current.
    if (row < 0 || row >= m_model->rowCount()) {
        selectionModel()->clear();
    } else {
        // Keeps the column the user is on, or column 0 when there is none, since an invalid index
        // has column -1.
        const QModelIndex index = m_model->index(row, std::max(0, currentIndex().column()));
        selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        scrollTo(index);
    }
    RepaintRows();
}

void TDBGrid::FollowView(int row)
{
    TTable* table = Table();
    if (m_following || !table || !table->Active() || table->ControlsDisabled())
        return;
    // When the table is already on that record, nothing happens, so no needless SetRecNo can post
    // an edit.
    if (m_model->CurrentRow() == row)
        return;
    const QScopedValueRollback<bool> following(m_following, true);
    try {
        // Leaving a record being edited posts it.
        table->SetRecNo(row + 1);
    } catch (...) {
        // Refused: the list goes back to the record still being edited, once
        // the view is through with its change of row.
        QMetaObject::invokeMethod(this, Guarded([this] { FollowTable(); }), Qt::QueuedConnection);
        // The refusal is passed on to whoever changed the row; the queued FollowTable then sets
        // the view back.
        throw;
    }
}

void TDBGrid::RepaintRows()
{
    // The indicator has a viewport of its own, so it needs its own repaint for the triangle.
    viewport()->update();
    m_indicator->viewport()->update();
}
