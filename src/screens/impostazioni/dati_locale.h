#pragma once

#include <QPlainTextEdit>
#include <QWidget>
#include <optional>

#include "data/conto_repo.h"

class QLineEdit;

namespace tavolex::ui {

class _Attesa;
class _Riquadro;
class _RigaStato;

// The extra pre-bill lines: one line high when empty, growing with its lines
// up to three, then scrolling.
class _RigheInPiu : public QPlainTextEdit {
    Q_OBJECT

public:
    explicit _RigheInPiu(QWidget* parent = nullptr);
    int righeMostrate() const;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void _adatta();
};

// The business data card: the company row read once when the card is made,
// its seven texts in fields, stored as typed with "Salva". Nothing is read
// again while the page is open, so what was typed stays.
// Thread-safety: UI thread only.
class _DatiLocale : public QWidget {
    Q_OBJECT

public:
    explicit _DatiLocale(ContoRepo& conto, QWidget* parent = nullptr);

    bool caricato() const { return _caricato; }
    // The texts as typed, in the repository's struct.
    DatiAzienda dati() const;

private:
    void _carica(const std::optional<Azienda>& azienda);
    void _salva();

    ContoRepo& _conto;
    bool _caricato = false;
    _Attesa* _attesa;
    _Riquadro* _riquadro;
    QLineEdit* _nome;
    QLineEdit* _indirizzo;
    QLineEdit* _cap;
    QLineEdit* _citta;
    QLineEdit* _provincia;
    QLineEdit* _partitaIva;
    _RigheInPiu* _righe;
    _RigaStato* _stato;
};

}  // namespace tavolex::ui
