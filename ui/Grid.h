#pragma once

#include <QColor>
#include <QHeaderView>
#include <QPixmap>
#include <QPointer>
#include <QStyledItemDelegate>
#include <QTableView>

class TTable;
class TTableModel;
class TDBGrid;

// The look and the sorting rule every list of table rows shares: whole-row
// selection, the selected row of the focused list on RGB 70, 80, 210 with
// white text, the other rows alternating RGB 210, 230, 250 (odd record
// numbers, the first row being record 1) and white, text in the window's
// detail colour, and a click on a column title ordering the table by that
// column, ascending first and reversing on each further click on it.
namespace Grid {

QColor SelectedBackground();
QColor SelectedText();
QColor OddRowBackground();
QColor EvenRowBackground();

// The colours of a list's rows: odd record numbers (the first row is record
// 1), even ones, and the current row's highlight.
struct TRowColours {
    QColor OddRow;
    QColor EvenRow;
    QColor Highlight;
    QColor HighlightText;
    // A list that is only read shows the highlight while it has the keyboard
    // focus. A list edited in place shows it while the focus is elsewhere:
    // with the focus, its current row is where the typing goes and keeps its
    // row colour.
    bool HighlightWithFocus = true;
};

// The shared look of the lists that are read.
TRowColours ListColours();
// The list of allowed users, edited in place: pale cyan (RGB 220, 250, 250)
// and white rows, the current one white on navy while the list has not the
// focus.
TRowColours EditedListColours();

// The arrows drawn in the title of the column the table is ordered by.
QPixmap SortArrow(bool descending);

// The index a click on a column title defines: "Temp" followed by the
// column's field name.
QString SortIndexName(const QString& columnField);

// True when `table` is ordered by the sort index of `columnField`;
// `descending` then tells the direction.
bool SortedBy(const TTable& table, const QString& columnField, bool* descending = nullptr);

// The title click: orders `table` by `keyField` under the index named after
// `columnField` — descending when the table is already ordered ascending by
// that index, ascending otherwise. The index is deleted and defined anew each
// time, and the views see one change. The current record stays current.
// `keyField` is usually the column's own field; a column that shows a value
// as text names the number behind it, so that it sorts by magnitude.
void SortByColumn(TTable& table, const QString& columnField, const QString& keyField);

} // namespace Grid

// Paints the cells of a TDBGrid with its row colours (the shared ones
// unless told otherwise).
class TGridDelegate final : public QStyledItemDelegate {
    Q_OBJECT

public:
    explicit TGridDelegate(TDBGrid* grid);

    QColor TextColor() const { return m_text; }
    void SetTextColor(const QColor& color) { m_text = color; }
    const Grid::TRowColours& RowColours() const { return m_colours; }
    void SetRowColours(const Grid::TRowColours& colours) { m_colours = colours; }

    // Background and text of a row (0-based view row): the highlight when
    // the row is highlighted (see TRowColours), otherwise the colour of its
    // record number's parity and the text colour.
    QColor BackgroundOf(int row, bool highlighted) const;
    QColor ForegroundOf(bool highlighted) const;
    // Whether a selected row shows the highlight, the list having the
    // keyboard focus or not.
    bool Highlighted(bool selected, bool listFocused) const;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    // The editor open in a cell, if any.
    QWidget* OpenEditor() const { return m_editor; }

private:
    TDBGrid* m_grid;
    QColor m_text = Qt::black;
    Grid::TRowColours m_colours = Grid::ListColours();
    mutable QPointer<QWidget> m_editor;
};

// The title row: titles in the detail colour, the sort arrow in the title of
// the column the table is ordered by (its left edge 18 pixels left of the
// title's right edge), and over the titles — only there — the hand pointer
// and the list's hint.
class TGridHeader final : public QHeaderView {
    Q_OBJECT

public:
    explicit TGridHeader(QWidget* parent = nullptr);

    QString TitleHint() const { return m_hint; }
    void SetTitleHint(const QString& hint) { m_hint = hint; }

    // True when `pos` (header viewport coordinates) lies over a column title.
    bool OverTitle(const QPoint& pos) const;
    // The column whose title shows the sort arrow, -1 when none does.
    int ArrowColumn(bool* descending = nullptr) const;
    // Where the arrow of `column` is drawn, in header viewport coordinates.
    QRect ArrowRect(int column) const;

protected:
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override;
    bool viewportEvent(QEvent* event) override;

private:
    void UpdatePointer(const QPoint& pos);

    QString m_hint;
};

// The row indicator at the left of the list: a small arrow on the current row.
class TGridIndicator final : public QHeaderView {
    Q_OBJECT

public:
    explicit TGridIndicator(QWidget* parent = nullptr);

protected:
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override;
};

// A list of the visible records of a table (through a TTableModel) with the
// shared look. The table's current record and the list's current row follow
// each other; a click on a column title is reported through TitleClick, so
// the window decides how to order.
//
// Read only, unless made editable: then a cell is edited in place (typing
// into it, F2, a double click), and moving to another row posts the record
// as the table does. A post the table refuses keeps the list on the record
// being edited.
class TDBGrid final : public QTableView {
    Q_OBJECT

public:
    explicit TDBGrid(QWidget* parent = nullptr);

    void SetTableModel(TTableModel* model);
    void SetEditable(bool editable);
    // Opens the editor of the current row's cell in `column`.
    void EditCurrentRow(int column = 0);
    // Writes what an open editor holds into the table, and closes it.
    void CommitEdit();
    TTableModel* TableModel() const { return m_model; }
    TTable* Table() const;

    TGridHeader* Header() const { return m_header; }
    TGridIndicator* Indicator() const { return m_indicator; }
    TGridDelegate* Delegate() const { return m_delegate; }

    // Text and titles in `color` while the list is enabled; a disabled list
    // shows them greyed.
    void SetDetailColor(const QColor& color);

    // A widget that holds the keyboard focus on the list's behalf (it takes
    // the arrow keys for the list); while it has the focus the list counts as
    // focused.
    void SetFocusHolder(QWidget* holder);
    // The list is enabled and it, or its focus holder, has the keyboard focus.
    bool HasListFocus() const;

    // Width of each column, in order.
    void SetColumnWidths(const QVector<int>& widths);

Q_SIGNALS:
    void TitleClick(int column);

private:
    void FollowTable();       // table → view
    void FollowView(int row); // view → table
    void RepaintRows();

    TTableModel* m_model = nullptr;
    TGridHeader* m_header;
    TGridIndicator* m_indicator;
    TGridDelegate* m_delegate;
    QPointer<QWidget> m_focusHolder;
    bool m_following = false;
};
