/*
 * Shows the About dialog, filling its labels from ProgramInfo and sizing it to fit them. The web
 * address is shown as a link, and F1 is handed to the optional showHelp callback with this box's
 * anchor.
 */
#include "ui/uSobre.h"

#include "app/Artwork.h"
#include "app/ProgramInfo.h"
#include "core/Errors.h"
#include "ui/Look.h"
#include "ui_uSobre.h"

#include <QKeyEvent>
#include <QPushButton>
#include <QRegularExpression>

const QString TfrmSobre::HelpAnchor = QStringLiteral("sobre");

TfrmSobre::TfrmSobre(QWidget* parent, std::function<void(const QString&)> showHelp)
    : QDialog(parent)
    , ui(std::make_unique<Ui::TfrmSobre>())
    , m_showHelp(std::move(showHelp))
{
    ui->setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    Look::ApplyDialogBackground(this);
    ui->imgPrograma->setPixmap(Artwork::ProgramPicture(64));
    ui->lblNome->setText(QString::fromLatin1(ProgramInfo::Name));
    ui->lblVersao->setText(VersionText());
    // The address as the page names it, opened in the browser on a click.
    const QString address = QString::fromLatin1(ProgramInfo::WebAddress);
    QString shown = address;
    shown.remove(QRegularExpression(QStringLiteral("^https?://")));
    ui->lblSite->setText(QStringLiteral("<a href=\"%1\">%2</a>").arg(address.toHtmlEscaped(), shown.toHtmlEscaped()));
    ui->lblSite->setToolTip(address);
    // Fixed only after every text is set, so the size fits them.
    setFixedSize(sizeHint());
    connect(ui->btnOK, &QPushButton::clicked, this, Guarded([this] { accept(); }));
}

TfrmSobre::~TfrmSobre() = default;

QString TfrmSobre::VersionText()
{
    return QStringLiteral("Versão ") + ProgramInfo::Version();
}

void TfrmSobre::keyPressEvent(QKeyEvent* event)
{
    // Only F1 with no modifier is taken; the key is accepted even without a callback, so it never
    // reaches the dialog's own handling.
    if (event->key() == Qt::Key_F1 && event->modifiers() == Qt::NoModifier) {
        if (m_showHelp)
            Guarded([this] { m_showHelp(HelpAnchor); })();
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}
