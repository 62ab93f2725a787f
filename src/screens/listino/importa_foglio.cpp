/*
 * Takes a price list from a file on disk to the database in four steps: the path is chosen, the
 * file is read into rows on a worker thread, the rows become a preview shown in a dialog, and the
 * confirmed preview is applied. Each step starts the next from its own callback, and the callbacks
 * share one promise, one copy of the services and one import object. Every branch that stops,
 * whether by choice, failure or a closed page, completes that promise. The functions in `listino`
 * only word the outcomes for the user.
 */
#include "screens/listino/importa_foglio.h"

#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QUnhandledException>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>
#include <utility>

#include "db/errors.h"
#include "ui/area_modulo.h"
#include "ui/asincrono.h"
#include "ui/barra_avvisi.h"
#include "ui/colori_kit.h"
#include "ui/consegna.h"
#include "ui/etichette.h"
#include "ui/flusso.h"
#include "ui/misure.h"
#include "ui/navigatore.h"
#include "ui/pulsante_accento.h"
#include "ui/pulsante_annulla.h"
#include "ui/sovrapposizioni.h"
#include "ui/superfici.h"
#include "ui/theme.h"
#include "util/conteggio.h"

namespace tavolex::ui {

namespace {

// Serves both as the dialog content's maximum width and as the width given to the form area, so
// the two stay in step.
constexpr int kLarghezza = 580;
// Warnings listed in full before the rest become a count: with 42 warnings, 30 are listed and the
// last line reads "… e altre 12".
constexpr int kAvvisiMostrati = 30;

// The whole file in rows of cells. Its size is checked first: a file above
// the reader's limit is never read into memory.
QList<QStringList> leggiFile(const QString& percorso) {
    const QFileInfo info(percorso);
    // False for a missing path and for a folder alike, so both are refused before the size is
    // looked at.
    if (!info.isFile()) throw Rifiuto(QStringLiteral("File non leggibile."));
    if (info.size() > ImportListino::kMassimoFile) throw FileTroppoGrande();
    QFile file(percorso);
    if (!file.open(QIODevice::ReadOnly)) throw Rifiuto(QStringLiteral("File non leggibile."));
    // Asks for one byte past the limit: a file that grew after the size check still can't fill the
    // memory, and its excess still shows in the length of `bytes`.
    const QByteArray bytes = file.read(ImportListino::kMassimoFile + 1);
    return ImportListino::leggi(bytes, info.fileName());
}

// The job's future, holding the import object until the job has ended
// (the job works on it by address), whatever waits on it.
template <class T>
QFuture<T> tenendo(std::shared_ptr<ImportListino> import, QFuture<T> futuro) {
    // The captured pointer is what keeps the import alive; the value passes through unchanged.
    // When the job fails the continuation is skipped and the exception travels on to the returned
    // future, so callers still get their error callback.
    return futuro.then([import](T valore) { return valore; });
}

void avvisa(Navigatore& navigatore, const QString& testo) {
    navigatore.avvisi()->mostra(testo);
}

// One figure of the preview: the number in the heading style over a small
// grey label, on a rounded light box.
QWidget* voce(const QString& etichettaVoce, const QString& valore, QRgb colore = coloreTesto) {
    // The box colour is looked up inside the painting callback, each time it runs, and not once
    // when the box is built.
    auto* box = new Sfondo([](QPainter& p, const QRect& r) {
        disegnaRiquadro(p, r, 12, QColor::fromRgba(C.fondoScuro));
    });
    box->setObjectName(QStringLiteral("voce"));
    auto* colonna = new QVBoxLayout(box);
    colonna->setContentsMargins(spazio::largo, spazio::comodo, spazio::largo, spazio::comodo);
    colonna->setSpacing(spazio::fine);
    auto* numero = new QLabel(valore);
    numero->setObjectName(QStringLiteral("cifra"));
    // Only the font is taken from the style; the colour is applied by `colora` below.
    const StileTitolo stile = titolo(Testo::titoloScheda, colore);
    numero->setFont(stile.font);
    colora(numero, [colore] { return QColor::fromRgba(colore); });
    colonna->addWidget(numero);
    colonna->addWidget(etichetta(etichettaVoce, Testo::piccolo, colori::kTestoSecondario));
    // Returned without a parent: the caller has to put it in a layout, which gives it an owner.
    return box;
}

// The content of the preview dialog, built whole in the constructor. It keeps no fields, so the
// preview and the file name need to live only as long as the construction. It writes nothing
// itself: its buttons just close the dialog with an answer.
class AnteprimaImportWidget : public QWidget {
public:
    AnteprimaImportWidget(const AnteprimaImport& a, const QString& nomeFile) {
        setObjectName(QStringLiteral("anteprima_import"));
        setMaximumWidth(kLarghezza);
        auto* esterno = new QVBoxLayout(this);
        esterno->setContentsMargins(0, 0, 0, 0);
        esterno->setSpacing(spazio::normale);
        esterno->addWidget(etichettaTitolo(QStringLiteral("Importa listino"), Testo::titoloScheda));
        esterno->addSpacing(spazio::stretto);

        auto* modulo = new QWidget;
        auto* colonna = new QVBoxLayout(modulo);
        colonna->setContentsMargins(0, 0, 0, spazio::normale);
        colonna->setSpacing(spazio::medio);
        auto* nome = etichetta(nomeFile, Testo::corpo, QFont::Bold);
        nome->setObjectName(QStringLiteral("nome_file"));
        aCapo(nome);
        colonna->addWidget(nome);

        auto* cifre = new QWidget;
        cifre->setObjectName(QStringLiteral("cifre"));
        auto* flusso = new LayoutFlusso(cifre, spazio::normale, spazio::normale);
        // Each figure's label agrees with its number.
        auto cifra = [flusso](qint64 n, const QString& uno, const QString& piu, QRgb colore) {
            flusso->addWidget(voce(perQuanti(n, uno, piu), QString::number(n), colore));
        };
        // These three figures are shown even at zero, so an empty sheet still says "0"; the
        // warnings' figure below appears only when there are some.
        cifra(a.righe.size(), QStringLiteral("prodotto da importare"),
              QStringLiteral("prodotti da importare"), coloreTesto);
        cifra(a.nuovi, QStringLiteral("nuovo"), QStringLiteral("nuovi"), colori::kSuccesso);
        cifra(a.aggiornati, QStringLiteral("aggiornato"), QStringLiteral("aggiornati"), C.petrolio);
        if (!a.avvisi.isEmpty()) {
            cifra(a.avvisi.size(), QStringLiteral("riga con avvisi"),
                  QStringLiteral("righe con avvisi"), colori::kErrore);
        }
        colonna->addWidget(cifre);

        if (!a.nuoveCategorie.isEmpty()) {
            auto* categorie = etichetta(
                QStringLiteral("Categorie nuove: ") + a.nuoveCategorie.join(QStringLiteral(", ")),
                Testo::secondario, QFont::DemiBold);
            aCapo(categorie);
            colonna->addWidget(categorie);
        }
        if (!a.avvisi.isEmpty()) {
            auto* testa = etichetta(
                QStringLiteral("Avvisi (queste righe non vengono importate, tranne le ripetute):"),
                Testo::secondario, colori::kErrore, QFont::Bold);
            aCapo(testa);
            colonna->addWidget(testa);
            QStringList righe;
            // `mid` gives the whole list when it holds fewer entries than asked for, so a short
            // list needs no check of its own.
            for (const QString& m : a.avvisi.mid(0, kAvvisiMostrati))
                righe << QStringLiteral("• ") + m;
            // One label for the list: 30 lines never make 30 widgets.
            auto* elenco = etichetta(righe.join(u'\n'), Testo::didascalia);
            elenco->setObjectName(QStringLiteral("avvisi"));
            // Without this, QLabel guesses the format from the text, and a warning containing
            // something like a tag would be drawn as markup instead of as written.
            elenco->setTextFormat(Qt::PlainText);
            aCapo(elenco);
            colonna->addWidget(elenco);
            // Strictly more: exactly 30 warnings need no closing line, while 31 give "… e altre
            // 1".
            if (a.avvisi.size() > kAvvisiMostrati) {
                colonna->addWidget(etichetta(QStringLiteral("… e altre ") +
                                                 QString::number(a.avvisi.size() - kAvvisiMostrati),
                                             Testo::didascalia, colori::kTestoSecondario));
            }
        }
        auto* nota = etichetta(
            QStringLiteral(
                "Colonne riconosciute (prima riga del foglio): Tipologia (Food / Beverage), "
                "Categoria*, Descrizione*, Prezzo*, IVA (vuota = 10%), Nome tasto, Preferito "
                "(SI/NO). Per i vini: Produttore, Annata, Tipologia vino, Prezzo calice, Costo, "
                "Scorta minima, Giacenza. Le categorie mancanti vengono create; un prodotto già "
                "presente nella stessa categoria viene aggiornato."),
            Testo::piccolo, colori::kTestoSecondario);
        aCapo(nota);
        colonna->addWidget(nota);
        // The stretch gives the spare height to this area; the title above and the buttons below
        // stay outside it.
        esterno->addWidget(new AreaModulo(modulo, kLarghezza), 1);

        auto* pulsanti = new QHBoxLayout;
        pulsanti->setSpacing(spazio::normale);
        pulsanti->addStretch(1);
        pulsanti->addWidget(pulsanteAnnulla(this, false));
        auto* importa = new PulsanteAccento(
            QStringLiteral("Importa ") +
                conteggio(a.righe.size(), QStringLiteral("prodotto"), QStringLiteral("prodotti")),
            PulsanteAccento::Tipo::pieno, this);
        // With no row to import the button is off, so an answer of true means that there is at
        // least one row.
        importa->setEnabled(!a.righe.isEmpty());
        // The true passed here becomes the dialog's answer. The import is started by the flow that
        // waits for that answer, not by this button.
        connect(importa, &QAbstractButton::clicked, this,
                [this] { Sovrapposizione::chiudiDi(this, true); });
        pulsanti->addWidget(importa);
        esterno->addLayout(pulsanti);
    }
};

}  // namespace

QFuture<std::optional<bool>> apriAnteprimaImport(Navigatore& navigatore,
                                                 const AnteprimaImport& anteprima,
                                                 const QString& nomeFile) {
    // The `bool` here is the type of the value the buttons close the dialog with. The content is
    // built before the call returns, so neither reference is kept by it.
    return apriDialogo<bool>(navigatore,
                             new Dialogo(new AnteprimaImportWidget(anteprima, nomeFile)));
}

namespace listino {

QString testoEsito(const EsitoImport& esito) {
    // The first part is there even when both counts are zero. With 3 created, 1 updated, 2
    // categories and no stock levels the text is "Importati 3 prodotti nuovi e 1 aggiornato, 2
    // categorie nuove".
    QStringList parti{
        QStringLiteral("Importati ") +
        conteggio(esito.creati, QStringLiteral("prodotto nuovo"),
                  QStringLiteral("prodotti nuovi")) +
        QStringLiteral(" e ") +
        conteggio(esito.aggiornati, QStringLiteral("aggiornato"), QStringLiteral("aggiornati"))};
    if (esito.categorie > 0)
        parti << conteggio(esito.categorie, QStringLiteral("categoria nuova"),
                           QStringLiteral("categorie nuove"));
    if (esito.giacenze > 0)
        parti << conteggio(esito.giacenze, QStringLiteral("giacenza vini"),
                           QStringLiteral("giacenze vini"));
    return parti.join(QStringLiteral(", "));
}

QString nonLeggibile(const QString& percorso) {
    // `fileName` drops the folders: for "/dati/listini/estate.pdf" the message names just
    // "estate.pdf".
    return QStringLiteral("Non riesco a leggere ") + QFileInfo(percorso).fileName() +
           QStringLiteral(": usa un file .xlsx o .csv.");
}

QString nonLetto(const QString& percorso, const Errore& errore) {
    // The reading runs through QtConcurrent, which wraps what it throws.
    std::exception_ptr lanciata = errore.eccezione();
    // An exception pointer can be looked into only by throwing it again. This first pass opens the
    // wrapper; anything that isn't wrapped falls to the empty catch and stays as it was.
    try {
        std::rethrow_exception(lanciata);
    } catch (const QUnhandledException& e) {
        // The wrapper may hold nothing; then it is kept itself and ends in the general message
        // below.
        if (e.exception()) lanciata = e.exception();
    } catch (...) {
    }
    // The second pass picks the message from the real exception, which the first pass may have put
    // in place of the wrapper.
    try {
        std::rethrow_exception(lanciata);
    } catch (const FileTroppoGrande& e) {
        return e.messaggio();
    } catch (...) {
    }
    // The refusals thrown by `leggiFile` for a missing or unopenable file end here too, so their
    // own wording isn't shown to the user.
    return nonLeggibile(percorso);
}

}  // namespace listino

QFuture<void> importaDaFoglio(QWidget* contesto, ServiziImport servizi) {
    auto p = nuovaPromessa<void>();
    // Turns null when the page is deleted, so the callbacks can hold copies of it without keeping
    // the page alive.
    const QPointer<QWidget> guardia(contesto);
    // Moved to shared storage because the callbacks run after this function has returned and its
    // parameter is gone.
    auto s = std::make_shared<ServiziImport>(std::move(servizi));
    // The member is a reference, so this is the address of the caller's own object and not of
    // something inside `s`.
    Pendenti* pendenti = &s->pendenti;
    // Every step is held by the long-lived owner, so the flow always ends;
    // each checks the page before it shows anything.
    const auto finito = [p](const Errore&) { finisci(p); };
    dopoSempre(
        pendenti, s->scegliFile(),
        [p, guardia, s, pendenti](const std::optional<QString>& scelto) {
            // No choice, an empty path and a page no longer shown all end the flow here without a
            // message.
            if (!scelto || scelto->isEmpty() || !mostrata(guardia)) return finisci(p);
            // Copied, as later callbacks need the path after `scelto` has gone.
            const QString percorso = *scelto;
            // Shared by the reading and the preview steps, so a sheet that fails in either gives
            // the same kind of message. The error is logged before the page is checked, and so is
            // recorded even when nobody is there to read the message.
            const auto illeggibile = [p, guardia, s, percorso](const Errore& e) {
                registraErrore(QStringLiteral("lettura del listino"), e);
                if (mostrata(guardia)) avvisa(s->navigatore, listino::nonLetto(percorso, e));
                finisci(p);
            };
            std::shared_ptr<ImportListino> import = s->import;
            // The worker gets its own copy of the path and touches neither the page nor the
            // services.
            dopoSempre(
                pendenti, QtConcurrent::run([percorso] { return leggiFile(percorso); }),
                [p, guardia, s, pendenti, import, percorso,
                 illeggibile](const QList<QStringList>& righe) {
                    if (!mostrata(guardia)) return finisci(p);
                    dopoSempre(
                        pendenti, tenendo(import, import->anteprima(righe)),
                        [p, guardia, s, pendenti, import,
                         percorso](const AnteprimaImport& anteprima) {
                            if (!mostrata(guardia)) return finisci(p);
                            // The callback below takes a copy of `anteprima`, since the reference
                            // ends with this callback while the dialog stays open. What gets
                            // imported is therefore the very preview the user saw.
                            dopoSempre(
                                pendenti,
                                apriAnteprimaImport(s->navigatore, anteprima,
                                                    QFileInfo(percorso).fileName()),
                                [p, guardia, s, pendenti, import,
                                 anteprima](const std::optional<bool>& importa) {
                                    // Joins "Annulla", which answers false, and a dismissed
                                    // dialog, which answers nothing. The page isn't checked from
                                    // here until the import has ended.
                                    if (!importa.value_or(false)) return finisci(p);
                                    // Confirmed: it runs to its end; only its
                                    // outcome waits for the page.
                                    dopoSempre(
                                        pendenti, tenendo(import, import->importa(anteprima)),
                                        [p, guardia, s](const EsitoImport& esito) {
                                            if (mostrata(guardia))
                                                avvisa(s->navigatore, listino::testoEsito(esito));
                                            finisci(p);
                                        },
                                        [p, guardia](const Errore& e) {
                                            // Rolled back: nothing was written.
                                            if (mostrata(guardia))
                                                mostraErrore(guardia, e);
                                            else
                                                registraErrore(QStringLiteral("importazione"), e);
                                            finisci(p);
                                        });
                                },
                                [p](const Errore&) { finisci(p); });
                        },
                        illeggibile);
                },
                illeggibile);
        },
        finito);
    // Returned while the steps are still to come; whichever branch ends the flow completes it.
    return p->future();
}

}  // namespace tavolex::ui
