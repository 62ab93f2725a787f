#include "esiti/ripristino_cloud.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "ui/asincrono.h"
#include "ui/etichette.h"
#include "ui/misure.h"
#include "ui/navigatore.h"
#include "ui/pulsante_accento.h"
#include "ui/sovrapposizioni.h"

namespace tavolex::esiti {

using namespace ui;

RipristinoCloud::RipristinoCloud(BackupCloud& cloud, TavolexDb& db, Navigatore& navigatore,
                                 FineProgramma fine, QObject* parent)
    : QObject(parent), _cloud(cloud), _db(db), _navigatore(navigatore), _fine(std::move(fine)) {
    setObjectName(QStringLiteral("ripristino_cloud"));
    if (!_fine) _fine = fineCicloEventi();
}

Sovrapposizione* RipristinoCloud::avviso() const {
    return _avviso;
}

QFuture<void> RipristinoCloud::prepara(const QString& nome) {
    QFuture<void> futuro = _cloud.preparaRipristino(nome);
    dopoSempre(
        this, futuro, [this] { _mostra(); },
        [](const Errore& e) {
            // Nothing was staged; the asker shows the service's message while
            // it is still on screen.
            if (!e.perUtente()) registraErrore(QStringLiteral("ripristino dal cloud"), e);
        });
    return futuro;
}

void RipristinoCloud::_mostra() {
    if (_avviso != nullptr || _chiusura) return;
    auto* contenuto = new QWidget;
    contenuto->setMinimumWidth(320);
    contenuto->setMaximumWidth(420);
    auto* colonna = new QVBoxLayout(contenuto);
    colonna->setContentsMargins(0, 0, 0, 0);
    colonna->setSpacing(spazio::medio);
    auto* titolo =
        etichettaTitolo(QStringLiteral("Ripristino pronto"), Testo::titoloScheda, contenuto);
    titolo->setWordWrap(true);
    colonna->addWidget(titolo);
    auto* testo = etichetta(
        QStringLiteral(
            "Per completarlo TAVOLEX Zelto si chiude: riaprilo e trovi i dati del backup."),
        Testo::corpo);
    testo->setWordWrap(true);
    colonna->addWidget(testo);
    auto* pulsanti = new QHBoxLayout;
    pulsanti->addStretch(1);
    auto* chiudi = new PulsanteAccento(QStringLiteral("Chiudi TAVOLEX Zelto"),
                                       PulsanteAccento::Tipo::pieno, contenuto);
    chiudi->setObjectName(QStringLiteral("chiudi_programma"));
    pulsanti->addWidget(chiudi);
    colonna->addSpacing(spazio::normale);
    colonna->addLayout(pulsanti);

    auto* dialogo = new Dialogo(contenuto);
    dialogo->setObjectName(QStringLiteral("ripristino_pronto"));
    dialogo->setChiudibile(false);
    _avviso = dialogo;
    connect(chiudi, &QAbstractButton::clicked, this, [this, chiudi] {
        chiudi->setEnabled(false);
        _chiudiProgramma();
    });
    // The button never closes it: only something from outside does, and then
    // it comes back, since the program must not go on over a database that
    // the next start replaces.
    dopoSempre(this, _navigatore.apri(dialogo), [this](const QVariant&) {
        _avviso = nullptr;
        _mostra();
    });
}

void RipristinoCloud::_chiudiProgramma() {
    if (_chiusura) return;
    _chiusura = true;
    const FineProgramma fine = _fine;
    dopoSempre(
        this, _db.close(), [fine] { fine(0); },
        [fine](const Errore& e) {
            // The copy is staged either way: end, and let the next start swap it in.
            registraErrore(QStringLiteral("chiusura del database"), e);
            fine(0);
        });
}

}  // namespace tavolex::esiti
