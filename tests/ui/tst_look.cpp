// The shared look as the user sees it on the screen: what a disabled control
// looks like in the detail colour, the focus highlight of edit boxes and
// drop-down lists, and how many lines a drop-down list shows. Every check
// reads the painted pixels, not the palette.

#include "data/Table.h"
#include "data/TableModel.h"
#include "tests/support/ScreenChecks.h"
#include "ui/Grid.h"
#include "ui/Look.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include <memory>

namespace {

// PixelsOf looks for exact matches of this colour in grabbed images, so only pixels painted in it
// are counted.
const QColor Detail(200, 30, 0);

// A one-row table shown by a list, for the list's case.
struct ListFixture {
    TTable table{QStringLiteral("cdsTeste")};
    std::unique_ptr<TTableModel> model;

    ListFixture()
    {
        // A single string field of width 20 is enough for the grid to paint one line of text.
        table.AddField(TFieldDef{QStringLiteral("Nome"), TFieldType::String, 20, false, false, TFieldKind::Data});
        table.CreateDataSet();
        // Appends and posts one row, so the model shows it with the same text the other controls
        // use.
        table.Append();
        table.FieldByName(QStringLiteral("Nome"))->SetAsString(QStringLiteral("WWWW MMMM"));
        table.Post();
        // Maps the field Nome to a column headed NOME; the grid reads its row through this model.
        model = std::make_unique<TTableModel>(
            &table, QVector<TTableModel::Column>{{QStringLiteral("Nome"), QStringLiteral("NOME")}});
    }
};

// A window holding `control` below a line edit that can take the focus away
// from it.
struct Window {
    QWidget window;
    // Created without a parent; once added to the layout it belongs to the window. It comes before
    // the control so that focus can be moved away from the control.
    QLineEdit* other = new QLineEdit(QStringLiteral("outro"));

    explicit Window(QWidget* control)
    {
        // All children inherit the window's enlarged font, which gives larger glyphs and more
        // pixels to count.
        QFont font = window.font();
        font.setPointSize(14);
        font.setBold(true); // thick strokes: whole pixels in the text's own colour
        window.setFont(font);
        auto* column = new QVBoxLayout(&window);
        column->addWidget(other);
        column->addWidget(control);
        window.resize(260, 160);
    }

    // Returns whether the window became active. The focus checks need an active window, or
    // setFocus would not take effect.
    bool Show()
    {
        window.show();
        window.activateWindow();
        return QTest::qWaitForWindowActive(&window);
    }
};

} // namespace

class TstLook final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // ---- Disabled controls look disabled ----

    void disabledControlsAreGreyed_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addRow("label") << "label";
        QTest::addRow("label in its own colour") << "ownColour";
        QTest::addRow("check box") << "check";
        QTest::addRow("drop-down list") << "dropdown";
        QTest::addRow("push button") << "button";
        QTest::addRow("group frame") << "group";
        QTest::addRow("dotted frame") << "dotted";
        QTest::addRow("list") << "list";
    }

    void disabledControlsAreGreyed()
    {
        QFETCH(QString, kind);
        const QString text = QStringLiteral("WWWW MMMM");
        ListFixture list;
        QWidget* control = nullptr;
        // The palette role that holds the disabled colour to compare against. It is WindowText
        // unless changed below: Text for the drop-down and the grid, ButtonText for the push
        // button.
        QPalette::ColorRole role = QPalette::WindowText;
        if (kind == QLatin1String("label") || kind == QLatin1String("ownColour")) {
            control = new QLabel(text);
        } else if (kind == QLatin1String("check")) {
            control = new QCheckBox(text);
        } else if (kind == QLatin1String("dropdown")) {
            auto* box = new QComboBox;
            box->addItem(text);
            Look::ApplyDropDownLists(box);
            control = box;
            role = QPalette::Text;
        } else if (kind == QLatin1String("button")) {
            control = new QPushButton(text);
            role = QPalette::ButtonText;
        } else if (kind == QLatin1String("group")) {
            control = new QGroupBox(text);
            // A minimum height gives the frame's outline room to be painted below the title.
            control->setMinimumHeight(60);
        } else if (kind == QLatin1String("dotted")) {
            control = new TDottedFrame;
            control->setMinimumHeight(60);
        } else {
            // Any kind not matched above is the list case.
            auto* grid = new TDBGrid;
            grid->SetTableModel(list.model.get());
            grid->SetColumnWidths({200});
            grid->setMinimumHeight(80);
            control = grid;
            role = QPalette::Text;
        }
        Window w(control);
        // ownColour sets the colour on the control alone, while the other kinds get the detail
        // colour from the whole window.
        if (kind == QLatin1String("ownColour"))
            Look::SetTextColor(control, Detail);
        else
            Look::ApplyDetailColor(&w.window, Detail);
        // The grid needs the colour handed to it directly, in addition to the window-wide call.
        if (auto* grid = qobject_cast<TDBGrid*>(control))
            grid->SetDetailColor(Detail);
        QVERIFY(w.Show());

        // Enabled, the text (or outline) is painted in the detail colour.
        const QImage enabled = control->grab().toImage();
        // The positions of the detail-coloured pixels in the enabled state. At least five are
        // required, so that a nearly blank grab cannot pass.
        const QList<QPoint> painted = PixelsOf(enabled, Detail);
        QVERIFY2(painted.size() >= 5, qPrintable(QStringLiteral("%1 pixels in the detail colour").arg(painted.size())));

        // Disabled, the very same pixels take the style's disabled colour.
        control->setEnabled(false);
        const QImage disabled = control->grab().toImage();
        QVERIFY(PixelsOf(disabled, Detail).isEmpty());
        // The disabled colour for this control's role, taken from its own palette.
        const QColor grey = control->palette().color(QPalette::Disabled, role);
        int greyed = 0;
        for (const QPoint& p : painted)
            greyed += disabled.pixelColor(p) == grey;
        // More than half of the formerly coloured pixels must now be exactly the disabled colour;
        // antialiased edges may differ.
        QVERIFY2(greyed * 2 > painted.size(),
                 qPrintable(QStringLiteral("%1 of %2 greyed").arg(greyed).arg(painted.size())));

        // Enabled again, the detail colour returns.
        control->setEnabled(true);
        // Re-enabling must restore exactly the same pixel positions, not just some detail-coloured
        // pixels.
        QCOMPARE(PixelsOf(control->grab().toImage(), Detail), painted);
    }

    // ---- The focus highlight ----

    void focusHighlightIsPainted_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addRow("line edit") << "edit";
        QTest::addRow("editable combo box") << "editable";
        QTest::addRow("drop-down list") << "dropdown";
    }

    void focusHighlightIsPainted()
    {
        QFETCH(QString, kind);
        QWidget* control = nullptr;
        if (kind == QLatin1String("edit")) {
            control = new QLineEdit(QStringLiteral("ab"));
        } else {
            auto* box = new QComboBox;
            // Only the editable row gets an editable box; the drop-down row keeps a plain list.
            box->setEditable(kind == QLatin1String("editable"));
            box->addItems({QStringLiteral("ab"), QStringLiteral("cd")});
            control = box;
        }
        // A fixed width of 200 keeps the sampled middle point clear of the short text "ab".
        control->setFixedWidth(200);
        Window w(control);
        Look::ApplyDetailColor(&w.window, Detail);
        Look::ApplyDropDownLists(&w.window);
        // The highlight is requested on the control itself, after the window-wide colour and list
        // settings.
        Look::HighlightFocus(control);
        QVERIFY(w.Show());

        // Inside the box, right of its short text and left of any arrow.
        const auto background = [control] {
            const QImage shot = control->grab().toImage();
            return shot.pixelColor(control->width() / 2, control->height() / 2);
        };
        // Without focus the box shows the Base colour of the application palette for its class.
        const QColor window = QApplication::palette(control).color(QPalette::Base);
        w.other->setFocus();
        // Focus moves through events, so QTRY retries until it arrives.
        QTRY_VERIFY(w.other->hasFocus());
        QCOMPARE(background(), window);

        control->setFocus();
        QTRY_VERIFY(control->hasFocus());
        // The focus highlight colour that HighlightFocus paints into the box.
        QCOMPARE(background(), QColor(167, 196, 210));

        // Its list open and closed again, a box keeps the highlight.
        if (auto* box = qobject_cast<QComboBox*>(control)) {
            box->showPopup();
            // The popup appears asynchronously, so QTRY waits until it is visible.
            QTRY_VERIFY(box->view()->isVisible());
            QCOMPARE(background(), QColor(167, 196, 210));
            box->hidePopup();
            QTRY_VERIFY(!box->view()->isVisible());
            // Focus returns to the box only after the popup closes, so the check waits for it
            // before sampling.
            QTRY_VERIFY(control->hasFocus());
            QCOMPARE(background(), QColor(167, 196, 210));
        }

        w.other->setFocus();
        QTRY_VERIFY(w.other->hasFocus());
        QCOMPARE(background(), window);
    }

    // ---- Drop-down lists ----

    void dropDownShowsAtMostTwelveLines_data()
    {
        QTest::addColumn<bool>("editable");
        QTest::addColumn<int>("items");
        QTest::addColumn<int>("lines");
        // Above 12 items the list shows 12 lines, even with 13 items; with 5 it shows all 5.
        QTest::addRow("drop-down list of 30") << false << 30 << 12;
        QTest::addRow("editable box of 30") << true << 30 << 12;
        QTest::addRow("drop-down list of 13") << false << 13 << 12;
        QTest::addRow("drop-down list of 5") << false << 5 << 5;
    }

    void dropDownShowsAtMostTwelveLines()
    {
        QFETCH(bool, editable);
        QFETCH(int, items);
        QFETCH(int, lines);
        auto* box = new QComboBox;
        box->setEditable(editable);
        for (int i = 1; i <= items; ++i)
            box->addItem(QStringLiteral("item %1").arg(i));
        Window w(box);
        Look::ApplyDropDownLists(&w.window);
        QVERIFY(w.Show());
        // The limit comes from Look::DropDownLines, which the rows expect to cap the list at 12
        // lines.
        QCOMPARE(box->maxVisibleItems(), Look::DropDownLines);

        box->showPopup();
        QTRY_VERIFY(box->view()->isVisible());
        // Measured while the popup is open. The comparison comes after hidePopup, so a failed
        // QCOMPARE returns without leaving the popup open.
        const int shown = LinesShown(*box);
        box->hidePopup();
        QCOMPARE(shown, lines);
    }
};

QTEST_MAIN(TstLook)
#include "tst_look.moc"
