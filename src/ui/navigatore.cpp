#include "ui/navigatore.h"

#include <QResizeEvent>

#include "ui/barra_avvisi.h"
#include "ui/gesto_indietro.h"
#include "ui/resto_del_tocco.h"
#include "ui/sovrapposizioni.h"

namespace tavolex::ui {

namespace {

// Set on an entry as it leaves its navigator, before its deferred deletion.
constexpr char kTolta[] = "tavolex_tolta";

}  // namespace

Navigatore::Navigatore(QWidget* parent) : QWidget(parent), _avvisi(new BarraAvvisi(this)) {
    // The mouse's back button reaches the top entry as the Back key.
    seguiIndietro();
    // A dialog or sheet that a tap closes keeps the rest of that tap.
    osservaTocchi();
}

Navigatore::~Navigatore() {
    // The entries die with this widget: nobody may hear their destruction
    // through a half-destroyed navigator, and every caller hears "no result".
    const QList<Voce> voci = _voci;
    _voci.clear();
    for (qsizetype i = voci.size() - 1; i >= 0; --i) {
        const Voce& v = voci[i];
        if (v.widget != nullptr) {
            disconnect(v.widget, nullptr, this, nullptr);
            v.widget->setProperty(kTolta, true);
        }
        v.promessa->addResult(QVariant());
        v.promessa->finish();
    }
}

QFuture<QVariant> Navigatore::push(QWidget* pagina) {
    return aggiungi(pagina, true);
}

QFuture<QVariant> Navigatore::apri(Sovrapposizione* sovrapposizione) {
    return aggiungi(sovrapposizione, false);
}

QFuture<QVariant> Navigatore::aggiungi(QWidget* widget, bool pagina) {
    auto promessa = std::make_shared<QPromise<QVariant>>();
    promessa->start();
    QFuture<QVariant> futuro = promessa->future();
    if (widget == nullptr) {
        promessa->addResult(QVariant());
        promessa->finish();
        return futuro;
    }
    widget->setParent(this);
    widget->setProperty(kTolta, QVariant());
    connect(widget, &QObject::destroyed, this, &Navigatore::toltoDaFuori);
    _voci.append(Voce{widget, pagina, std::move(promessa)});
    disponi();
    widget->show();
    if (!pagina) {
        static_cast<Sovrapposizione*>(widget)->prendiFuoco();
    } else if (QWidget* attivo = widget->window()->focusWidget();
               attivo != nullptr && isAncestorOf(attivo) && !widget->isAncestorOf(attivo)) {
        // Keys must not reach a field of the page now hidden below; a layer
        // above this navigator (the lock cover) keeps its focus.
        attivo->clearFocus();
    }
    Q_EMIT cambiato();
    return futuro;
}

bool Navigatore::pop(QVariant risultato) {
    if (_voci.size() <= 1) return false;
    togliDa(_voci.size() - 1, risultato);
    return true;
}

bool Navigatore::chiudi(QWidget* voce, QVariant risultato) {
    for (qsizetype i = _voci.size() - 1; i >= 1; --i) {
        if (_voci[i].widget == voce) {
            togliDa(i, risultato);
            return true;
        }
    }
    return false;
}

void Navigatore::popToFirst() {
    if (_voci.size() <= 1) return;
    togliDa(1, QVariant());
}

void Navigatore::togliDa(qsizetype indice, const QVariant& risultato) {
    // Take the entries out first: an answer's continuation may push or pop.
    const QList<Voce> tolte = stacca(indice);
    disponi();
    if (!_voci.isEmpty() && !_voci.last().pagina) {
        if (auto* s = qobject_cast<Sovrapposizione*>(_voci.last().widget.data())) s->prendiFuoco();
    }
    rispondi(tolte, risultato);
}

QFuture<QVariant> Navigatore::sostituisci(QWidget* vecchia, QWidget* nuova) {
    for (qsizetype i = _voci.size() - 1; i >= 1; --i) {
        if (_voci[i].widget != vecchia || !_voci[i].pagina) continue;
        const QList<Voce> tolte = stacca(i);
        QFuture<QVariant> futuro = aggiungi(nuova, true);
        rispondi(tolte, QVariant());
        return futuro;
    }
    delete nuova;
    return QtFuture::makeReadyFuture(QVariant());
}

QList<Navigatore::Voce> Navigatore::stacca(qsizetype indice) {
    const QList<Voce> tolte = _voci.mid(indice);
    _voci.resize(indice);
    for (const Voce& v : tolte) {
        if (v.widget == nullptr) continue;
        if (!v.pagina) chiusaConTocco(v.widget, this);
        disconnect(v.widget, nullptr, this, nullptr);
        v.widget->setProperty(kTolta, true);
        v.widget->hide();
        // Deferred: the entry may be the one whose button is closing it.
        v.widget->deleteLater();
    }
    return tolte;
}

void Navigatore::rispondi(const QList<Voce>& tolte, const QVariant& risultato) {
    for (qsizetype i = tolte.size() - 1; i >= 0; --i) {
        tolte[i].promessa->addResult(i == 0 ? risultato : QVariant());
        tolte[i].promessa->finish();
    }
    Q_EMIT cambiato();
}

void Navigatore::toltoDaFuori(QObject* widget) {
    // Someone deleted an entry directly: it answers no result, with the
    // entries above it.
    for (qsizetype i = 0; i < _voci.size(); ++i) {
        if (_voci[i].widget.isNull() || _voci[i].widget.data() == widget) {
            // Half destroyed already: touch it no more.
            _voci[i].widget = nullptr;
            togliDa(i, QVariant());
            return;
        }
    }
}

void Navigatore::disponi() {
    // Everything from the topmost page up is shown; pages and dialogs under
    // it are hidden, so they take no input and cost no painting.
    qsizetype primaVisibile = 0;
    for (qsizetype i = _voci.size() - 1; i >= 0; --i) {
        if (_voci[i].pagina) {
            primaVisibile = i;
            break;
        }
    }
    for (qsizetype i = 0; i < _voci.size(); ++i) {
        QWidget* w = _voci[i].widget;
        if (w == nullptr) continue;
        w->setGeometry(rect());
        if (i < primaVisibile) {
            w->hide();
        } else {
            w->show();
            w->raise();
        }
    }
    _avvisi->raise();
    _avvisi->posiziona();
}

void Navigatore::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    disponi();
}

int Navigatore::pagine() const {
    int n = 0;
    for (const Voce& v : _voci) n += v.pagina ? 1 : 0;
    return n;
}

QWidget* Navigatore::inCima() const {
    return _voci.isEmpty() ? nullptr : _voci.last().widget;
}

QWidget* Navigatore::paginaInCima() const {
    for (qsizetype i = _voci.size() - 1; i >= 0; --i) {
        if (_voci[i].pagina) return _voci[i].widget;
    }
    return nullptr;
}

bool Navigatore::contiene(const QWidget* voce) const {
    for (const Voce& v : _voci) {
        if (v.widget == voce) return true;
    }
    return false;
}

Navigatore* Navigatore::di(const QWidget* dentro) {
    for (const QWidget* w = dentro; w != nullptr; w = w->parentWidget()) {
        if (auto* n = qobject_cast<const Navigatore*>(w)) return const_cast<Navigatore*>(n);
    }
    return nullptr;
}

bool ancoraMostrata(const QWidget* widget) {
    for (const QWidget* w = widget; w != nullptr; w = w->parentWidget()) {
        if (w->property(kTolta).toBool()) return false;
    }
    return widget != nullptr;
}

}  // namespace tavolex::ui
