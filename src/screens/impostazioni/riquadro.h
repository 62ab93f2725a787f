#pragma once

#include <QAbstractButton>
#include <QLabel>
#include <QString>
#include <QWidget>
#include <functional>

#include "db/errors.h"

class QProgressBar;

// The frame pieces every card of the settings page shares.
namespace tavolex::ui {

// The card frame: a white box with a 1 px C.linea border around its content.
class _Riquadro : public QWidget {
    Q_OBJECT

public:
    explicit _Riquadro(QWidget* contenuto, QWidget* parent = nullptr);

    QWidget* contenuto() const { return _contenuto; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QWidget* _contenuto;
};

// A tappable value cell (a price, a time): outlined, at least 56 × 44, its
// bold text shrunk to fit the width. Closed, it takes the muted look.
class _Cella : public QAbstractButton {
    Q_OBJECT

public:
    _Cella(const QString& testo, std::function<void()> azione, bool chiusa,
           QWidget* parent = nullptr);

    void setTesto(const QString& testo);
    void setChiusa(bool chiusa);
    void setAzione(std::function<void()> azione) { _azione = std::move(azione); }
    bool chiusa() const { return _chiusa; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::function<void()> _azione;
    bool _chiusa;
};

// What stands in place of a card until its first data: a thin indeterminate
// bar; when the read fails, the failure's text in red instead (the kit's rule
// for what the user may read).
class _Attesa : public QWidget {
    Q_OBJECT

public:
    explicit _Attesa(QWidget* parent = nullptr);

    void fallita(const Errore& errore);

private:
    QProgressBar* _barra;
    QLabel* _errore;
};

// A card's status line: green for a success, red for an error, nothing
// when empty.
class _RigaStato : public QLabel {
    Q_OBJECT

public:
    explicit _RigaStato(const QString& nome, QWidget* parent = nullptr);

    void mostra(const QString& testo, bool errore);
    // A failure by the kit's rule: a message for the user as it is, else the
    // generic text (and the log).
    void mostraErrore(const Errore& errore);
    void svuota() { mostra({}, false); }
    bool errore() const { return _errore; }
    // Whether an empty line gives up its room (a line above its button does).
    void setComprimibile(bool comprimibile);

private:
    bool _errore = false;
    bool _comprimibile = false;
};

// A card's last row: its status line filling the width and its button. Where
// the width leaves the line less than 200 pixels, the line goes above and the
// button under it, on the right, so neither is cut; stacked, an empty line
// takes no room. Its height follows its width, so the card grows with it.
class _RigaAzione : public QWidget {
    Q_OBJECT

public:
    _RigaAzione(_RigaStato* stato, QAbstractButton* bottone, QWidget* parent = nullptr);

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int larghezza) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    bool event(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    bool _stretta(int larghezza) const;
    int _altezzaStato(int larghezza) const;
    void _disponi();

    _RigaStato* _stato;
    QAbstractButton* _bottone;
};

// A field with its label above (and a help line under it when given).
QWidget* _campo(const QString& etichetta, QWidget* campo, const QString& aiuto = {});

// Sets a button's text and the name it is announced by.
void _scrivi(QAbstractButton* bottone, const QString& testo);

}  // namespace tavolex::ui
