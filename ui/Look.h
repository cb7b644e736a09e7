#pragma once

#include <QColor>
#include <QFrame>
#include <QPalette>

#include <initializer_list>

class QComboBox;
class QWidget;

// The program's shared look: the dialogs' background, the dotted rounded
// frames that group controls, the accent colour of details and the highlight
// of the focused edit box.
namespace Look {

// RGB 244, 238, 238, the background of settings windows and dialogs.
QColor DialogBackground();
// RGB 167, 196, 210, the background of the edit box that has the focus.
QColor FocusHighlight();

// Gives a window the dialogs' background.
void ApplyDialogBackground(QWidget* window);

// Sets `roles` of `palette` to `color` for enabled controls only (the active
// and inactive colour groups): a disabled control keeps the style's greyed
// text, so it still looks disabled whatever colour the window gave it.
void SetEnabledColor(QPalette& palette, std::initializer_list<QPalette::ColorRole> roles, const QColor& color);

// Paints labels, frame outlines, combo box, edit and button texts under
// `root` in the detail colour (applied once, when the window is created).
// Disabled controls stay grey.
void ApplyDetailColor(QWidget* root, const QColor& color);

// Gives a label (or any widget's text) its own colour; greyed when disabled,
// as every control is.
void SetTextColor(QWidget* widget, const QColor& color);

// The most lines a drop-down list shows at once; longer lists scroll.
constexpr int DropDownLines = 12;

// Every combo box under `root` (and `root` itself) gets the program's
// drop-down look: its list shows at most DropDownLines lines, and a
// drop-down list is drawn as a field in the edit colour, like an edit box,
// so the focus highlight shows on it too. Every window with combo boxes
// applies it once, when it is created.
void ApplyDropDownLists(QWidget* root);

// Centres a window on the screen it is on (its frame, where it has one).
void CentreOnScreen(QWidget* window);

// The focused edit box turns RGB 167, 196, 210 and returns to the window
// colour when it loses the focus (line edits, combo boxes — drop-down lists
// too —, date edits, text edits). Installs itself on `edit` and keeps no
// other state.
void HighlightFocus(QWidget* edit);

} // namespace Look

// A group of controls inside a rounded rectangle drawn with a dotted pen.
class TDottedFrame final : public QFrame {
    Q_OBJECT

public:
    explicit TDottedFrame(QWidget* parent = nullptr);

    QColor OutlineColor() const { return m_outline; }
    void SetOutlineColor(const QColor& color);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor m_outline = Qt::black;
};
