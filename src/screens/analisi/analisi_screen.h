#pragma once

#include <QList>
#include <QPointer>
#include <QWidget>
#include <array>

#include "data/analisi_repo.h"

namespace tavolex::esiti {
class ChiusuraGiornaliera;
}  // namespace tavolex::esiti

namespace tavolex::ui {

class Navigatore;
class Progresso;
class Segmenti;
class SegueTablet;
class OsservazioneBase;
template <class T>
class Osservazione;

namespace analisi_screen {
class Barre;
class Chiusura;
class Kpi;
class Pagamenti;
class PiuVenduti;
class Scheda;
}  // namespace analisi_screen

// What the analysis dashboard works with.
struct ServiziAnalisi {
    AnalisiRepo& analisi;
    // The application's day close, which the close box drives.
    esiti::ChiusuraGiornaliera& chiusura;
    Navigatore& navigatore;
};

// The section "Analisi": for the chosen period the takings and covers, the
// trend of the takings, the takings by payment method and the best sellers,
// and beside them the day-close box. It only reads: the figures follow the
// period's live analysis, replaced at each change of period; the close state
// is followed once. On a tablet the blocks stand in a fixed column from 724
// pixels of height, below that they scroll; on a phone they form one column.
// Thread-safety: UI thread only.
class AnalisiScreen : public QWidget {
    Q_OBJECT

public:
    enum class Disposizione { attesa, tabletFissa, tabletScorre, telefono };

    static constexpr int kAltezzaColonnaFissa = 724;
    // The tablet arrangement stands in a fixed column at this height.
    static bool colonnaFissa(int altezzaDisponibile);

    explicit AnalisiScreen(ServiziAnalisi servizi, QWidget* parent = nullptr);
    ~AnalisiScreen() override;

    Periodo periodo() const { return _periodo; }
    Disposizione disposizione() const { return _disposizione; }
    // The day-close box once the close state has arrived, else null.
    analisi_screen::Chiusura* box() const { return _box; }
    Segmenti* segmenti() const;
    analisi_screen::Barre* barre() const { return _barre; }
    analisi_screen::Scheda* schedaGrafico() const { return _grafico; }
    const std::array<analisi_screen::Kpi*, 4>& kpi() const { return _kpi; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* oggetto, QEvent* event) override;

private:
    void _scegli(int indice);
    void _osservaAnalisi();
    void _suAnalisi();
    void _suStato();
    // Builds the arrangement the size asks for, when it is not the one shown
    // (or `sempre`); the cards and the box move into it.
    void _disponi(bool sempre = false);
    Disposizione _disposizioneVoluta() const;
    QWidget* _costruisciTablet(bool fissa);
    QWidget* _costruisciTelefono();
    Segmenti* _nuoviSegmenti(bool larghezzaUguale);
    void _misureTelefono();

    ServiziAnalisi _servizi;
    Periodo _periodo = Periodo::oggi;

    Osservazione<Analisi>* _analisi = nullptr;
    Periodo _periodoAnalisi = Periodo::oggi;
    Osservazione<StatoChiusura>* _stato;

    SegueTablet* _tablet;
    Disposizione _disposizione = Disposizione::attesa;
    bool _disponendo = false;
    QPointer<QWidget> _corpo;
    QPointer<Segmenti> _segmenti;
    QPointer<QWidget> _telaTelefono;
    Progresso* _progresso;

    // Kept for the life of the screen, moved between arrangements.
    std::array<analisi_screen::Kpi*, 4> _kpi{};
    analisi_screen::Barre* _barre;
    analisi_screen::Scheda* _grafico;
    analisi_screen::Pagamenti* _pagamenti;
    analisi_screen::Scheda* _schedaPagamenti;
    analisi_screen::PiuVenduti* _venduti;
    analisi_screen::Scheda* _schedaVenduti;
    analisi_screen::Chiusura* _box = nullptr;
};

}  // namespace tavolex::ui
