#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <optional>

#include "data/conto_repo.h"
#include "ui/icone.h"
#include "ui/osservazione.h"

class QLineEdit;
class QVBoxLayout;

namespace tavolex::ui {

class Navigatore;
class RigaInterruttore;
class _CorpoScheda;
class _RigaSpunta;

// The fiscal payment types in the order the card offers them, and what the
// screens show for each; a type outside the first three reads as
// "NON_RISCOSSO".
QStringList _tipiPagamento();
QString _nomeTipo(const QString& tipoRt);
QString _spiegazioneTipo(const QString& tipoRt);
Icona _iconaTipo(const QString& tipoRt);
// A method's line in the list: its type, whether it is the default, whether off.
QString _rigaPagamento(const ModalitaPagamento& modalita);

// The payment methods of the live list, active or not, each opening its card,
// and the button for a new one.
// Thread-safety: UI thread only.
class _Pagamenti : public QWidget {
    Q_OBJECT

public:
    _Pagamenti(ContoRepo& conto, Navigatore& navigatore, QWidget* parent = nullptr);

    bool caricato() const { return _modalita->pronta(); }

private:
    void _aggiorna();
    void _apri(const std::optional<ModalitaPagamento>& modalita);

    ContoRepo& _conto;
    Navigatore& _navigatore;
    Osservazione<QList<ModalitaPagamento>>* _modalita;
    QVBoxLayout* _righe;
};

// The card of one payment method (none: a new one), shown in a dialog; it
// closes itself when the repository has stored or deleted the method and
// shows a refusal's text, keeping what was typed.
// Thread-safety: UI thread only.
class _SchedaPagamento : public QWidget {
    Q_OBJECT

public:
    _SchedaPagamento(ContoRepo& conto, std::optional<ModalitaPagamento> modalita,
                     QWidget* parent = nullptr);

    QLineEdit* nome() const { return _nome; }
    QString tipo() const { return _tipo; }
    QString errore() const;

private:
    void _scegli(const QString& tipo);
    void _aggiorna();
    void _salva();
    void _elimina();
    void _rifiuto(const Errore& errore);

    ContoRepo& _conto;
    std::optional<ModalitaPagamento> _modalita;
    QString _tipo;
    bool _predefinita;
    bool _attivo;
    _CorpoScheda* _corpo;
    QLineEdit* _nome;
    QList<_RigaSpunta*> _tipi;
    RigaInterruttore* _rigaPredefinita;
    RigaInterruttore* _rigaAttivo;
};

}  // namespace tavolex::ui
