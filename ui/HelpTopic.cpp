/*
 * Binds F1 help to windows. Each window, and any child given its own section, carries its help
 * anchor as a dynamic Qt property. F1 asks the engine to show the anchor found by walking up from
 * the focused widget. Install must run on a window before its F1 works; InstallOn only tags a
 * child and adds no shortcut, so it relies on the window's Install.
 */
#include "ui/HelpTopic.h"

#include "app/EngineServices.h"
#include "core/Errors.h"

#include <QApplication>
#include <QShortcut>
#include <QVariant>
#include <QWidget>

namespace {

constexpr const char* TopicProperty = "pulsimHelpTopic";

} // namespace

namespace HelpTopic {

QStringList All()
{
    return {Principal, Periodo, Telefone,  Tarifas,  Tarifa,     Opcoes,      AtalhoNavegador, DataHora,
            Resumo,    Sobre,   Seguranca, Usuarios, Desconexao, Atualizacao, LogAtualizacao};
}

void Install(QWidget* window, IEngineServices& engine, const QString& anchor)
{
    window->setProperty(TopicProperty, anchor);
    auto* shortcut = new QShortcut(QKeySequence(Qt::Key_F1), window);
    shortcut->setContext(Qt::WindowShortcut);
    QObject::connect(shortcut, &QShortcut::activated, window, Guarded([window, &engine] {
                         // The focused control's own section, when it has one.
                         QWidget* focus = QApplication::focusWidget();
                         // A focus outside this window, or no focus at all, falls back to the
                         // window's own anchor.
                         const bool inside = focus && (focus == window || window->isAncestorOf(focus));
                         engine.ShowHelp(Of(inside ? focus : window));
                     }));
}

void InstallOn(QWidget* child, const QString& anchor)
{
    child->setProperty(TopicProperty, anchor);
}

QString Of(const QWidget* widget)
{
    for (; widget; widget = widget->parentWidget()) {
        const QVariant topic = widget->property(TopicProperty);
        if (topic.isValid())
            return topic.toString();
        // Stops at the window, so a dialog never takes its parent window's anchor and an untagged
        // window yields an empty string.
        if (widget->isWindow())
            break;
    }
    return {};
}

} // namespace HelpTopic
