#pragma once

#include <QString>
#include <QStringList>

class IEngineServices;
class QWidget;

// The help page has one section per window; F1 in a window opens the page at
// that window's section. The anchors are the ids of the page's sections.
namespace HelpTopic {

inline const QString Principal = QStringLiteral("principal");
inline const QString Periodo = QStringLiteral("periodo");
inline const QString Telefone = QStringLiteral("telefone");
inline const QString Tarifas = QStringLiteral("tarifas");
inline const QString Tarifa = QStringLiteral("tarifa");
inline const QString Opcoes = QStringLiteral("opcoes");
inline const QString AtalhoNavegador = QStringLiteral("atalho-navegador");
inline const QString DataHora = QStringLiteral("data-hora");
inline const QString Resumo = QStringLiteral("resumo");
inline const QString Sobre = QStringLiteral("sobre");
inline const QString Seguranca = QStringLiteral("seguranca");
inline const QString Usuarios = QStringLiteral("usuarios");
inline const QString Desconexao = QStringLiteral("desconexao");
inline const QString Atualizacao = QStringLiteral("atualizacao-tarifas");
inline const QString LogAtualizacao = QStringLiteral("log-atualizacao");

// Every anchor a window of this program asks for.
QStringList All();

// F1 anywhere in `window` (or a child of it) opens the help page at
// `anchor`. The anchor is kept on the window (HelpTopic::Of).
void Install(QWidget* window, IEngineServices& engine, const QString& anchor);

// Like Install, but a child with a section of its own (a check box whose
// option needs more words) opens that section while it has the focus.
void InstallOn(QWidget* child, const QString& anchor);

// The anchor F1 opens from `widget`: its own, or the nearest parent's.
QString Of(const QWidget* widget);

} // namespace HelpTopic
