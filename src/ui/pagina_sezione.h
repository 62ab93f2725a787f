#pragma once

// Pieces a section page (price list, cellar) shares between its tablet and
// phone forms: the phone's header band with its icon actions, the main area
// that waits for the first data, and the floating button in the corner.

#include <functional>

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include "ui/icone.h"

class QHBoxLayout;
class QStackedLayout;
class QVBoxLayout;

namespace tavolex::ui {

class Barra;
class BottoneIcona;
class BottonePieno;
class SegueTablet;

// Room left under a list for the floating button.
inline constexpr int kSpazioGalleggiante = 96;

struct AzioneTestata {
    Icona icona;
    QString nome;
    std::function<void()> fa;
};

struct TestataTelefono {
    Barra* barra = nullptr;
    // Under the title row: the caller adds its search and chips here.
    QVBoxLayout* colonna = nullptr;
    // One per action, in their order.
    QList<BottoneIcona*> pulsanti;
};

struct TestataTablet {
    Barra* barra = nullptr;
    // The title is its first item: the caller adds its controls after it.
    QHBoxLayout* riga = nullptr;
};

// The tablet's header band: the page's title on the left of one row, with
// `spaziatura` between the row's items.
TestataTablet testataTablet(const QString& titolo, int spaziatura, QWidget* parent);

// The phone's header band: the title, then one dark icon button per action.
TestataTelefono testataTelefono(const QString& titolo, const QList<AzioneTestata>& azioni,
                                QWidget* parent);

// A section page in one of two forms, tablet or phone, built anew when the
// window crosses from one to the other, on the theme's ground. A form may
// set `_nuovoGalleggiante`, which is kept in the page's bottom-right corner,
// above the rest. A subclass builds its first form by calling costruisci()
// at the end of its constructor.
class PaginaDueForme : public QWidget {
public:
    PaginaDueForme(const QString& nome, QWidget* parent);
    ~PaginaDueForme() override;

protected:
    void costruisci();
    bool tablet() const;

    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

    // The floating button of the shown form, if it has one.
    QPointer<BottonePieno> _nuovoGalleggiante;

private:
    virtual QWidget* _tablet() = 0;
    virtual QWidget* _telefono() = 0;
    // Shows the state in the form just built.
    virtual void _aggiorna() = 0;
    void _posizionaGalleggiante();

    SegueTablet* _forma;
    QVBoxLayout* _colonna;
    QPointer<QWidget> _corpo;
};

// A stack whose first page is a centred progress indicator, shown until the
// caller switches to one of the pages it adds after it.
QStackedLayout* pilaConAttesa(QWidget* principale);

}  // namespace tavolex::ui
