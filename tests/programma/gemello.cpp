// The program as the restaurant runs it (the runner, the engine and the
// application library), played from inside by a waiter who only taps what the
// screen shows: widgets are found by their text, accessible name or object
// name, never through the program's own objects. It names each step on stdout
// before starting it, a step that writes just before the tap that makes the
// write ("PASSO …"), and writes one line for each write it has
// seen arrive on screen ("SCRITTO …"), flushed at once, so a parent that kills
// it knows what was stored and when.
//
// Environment: TAVOLEX_GEMELLO_PIN (the operator's PIN), TAVOLEX_GEMELLO_GIRI
// (tables served before it closes the window), TAVOLEX_GEMELLO_DOMANDE (how
// many "did it come out?" questions the last run left at most: the printer's
// counters may settle some before any question),
// TAVOLEX_GEMELLO_USCITO ("si" or "no": their answer) and
// TAVOLEX_GEMELLO_CHIUSURA ("si": the tables served are counter sales, then
// the day close runs before the window closes). For the day close,
// TAVOLEX_GEMELLO_VIA names a file the twin waits for before it confirms the
// Z ("PASSO chiusura_z" says it is waiting), and TAVOLEX_GEMELLO_ZFATTE the
// closures the printer had made when the run began: a closure up to it that
// the program asks about was made. With TAVOLEX_GEMELLO_DOMANDA_Z naming a
// file, the twin waits for it before answering that question ("PASSO
// domanda_z" says it is waiting), and TAVOLEX_GEMELLO_Z_SBAGLIATA ("si")
// answers it wrongly.

#include <QAbstractButton>
#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPixmap>
#include <QPointer>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScroller>
#include <QSet>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <cstdio>
#include <deque>
#include <functional>
#include <optional>
#include <vector>

#include <sqlite3.h>

#include "runner/run_qt.h"

namespace {

void riga(const QString& testo) {
    std::printf("%s\n", testo.toUtf8().constData());
    std::fflush(stdout);
}

QString ambiente(const char* nome, const QString& predefinito) {
    const QString valore = qEnvironmentVariable(nome);
    return valore.isEmpty() ? predefinito : valore;
}

// ---- What the screen shows ----

QString testoDi(const QWidget* w) {
    if (auto* l = qobject_cast<const QLabel*>(w)) return l->text();
    if (auto* b = qobject_cast<const QAbstractButton*>(w)) return b->text();
    return {};
}

QList<QWidget*> mostrati() {
    QList<QWidget*> out;
    for (QWidget* w : QApplication::allWidgets())
        if (w->isVisible() && w->window()->isVisible()) out.append(w);
    return out;
}

bool dentro(const QWidget* w, const QString& nomeAntenato) {
    for (const QWidget* p = w; p != nullptr; p = p->parentWidget())
        if (p->objectName() == nomeAntenato) return true;
    return false;
}

// The shown widgets whose text or accessible name is `testo` (or starts with
// it), optionally inside an ancestor of that object name.
QList<QWidget*> conTesto(const QString& testo, bool inizio = false, const QString& antenato = {}) {
    QList<QWidget*> out;
    for (QWidget* w : mostrati()) {
        const QString t = testoDi(w);
        const QString a = w->accessibleName();
        const bool si = inizio ? (t.startsWith(testo) || a.startsWith(testo))
                               : (t == testo || a == testo);
        if (si && (antenato.isEmpty() || dentro(w, antenato))) out.append(w);
    }
    return out;
}

QWidget* uno(const QString& testo, bool inizio = false, const QString& antenato = {}) {
    const QList<QWidget*> l = conTesto(testo, inizio, antenato);
    return l.isEmpty() ? nullptr : l.last();
}

QList<QWidget*> diClasse(const char* classe) {
    QList<QWidget*> out;
    for (QWidget* w : mostrati())
        if (QString::fromLatin1(w->metaObject()->className()).endsWith(QLatin1String(classe)))
            out.append(w);
    return out;
}

QWidget* perNome(const QString& nome) {
    for (QWidget* w : mostrati())
        if (w->objectName() == nome) return w;
    return nullptr;
}

// A point of the widget that a finger reaches: not under a snack bar or
// anything else laid over it.
std::optional<QPoint> puntoLibero(QWidget* w) {
    QWidget* finestra = w->window();
    for (int y = 1; y <= 3; ++y) {
        for (int x = 1; x <= 5; ++x) {
            const QPoint qui(w->width() * (x == 1 ? 3 : x == 3 ? 1 : x) / 6,
                             w->height() * (y == 1 ? 2 : y == 2 ? 1 : 3) / 4);
            QWidget* sotto = finestra->childAt(w->mapTo(finestra, qui));
            if (sotto == w || (sotto != nullptr && w->isAncestorOf(sotto))) return qui;
        }
    }
    return std::nullopt;
}

// The step to name at the next tap (see Passo::alTocco).
QString passoAlTocco;

// Taps the widget where a finger reaches it; false when nothing of it does.
// One scrolled out of its list is first brought into view, as a finger would.
// `passo` false: a tap that only gets there (a row selected, a category
// chosen), which names no step.
bool tocca(QWidget* w, bool passo = true) {
    const std::optional<QPoint> qui = puntoLibero(w);
    if (!qui) {
        for (QWidget* p = w->parentWidget(); p != nullptr; p = p->parentWidget()) {
            if (auto* area = qobject_cast<QScrollArea*>(p)) {
                area->ensureWidgetVisible(w, 8, 8);
                break;
            }
        }
        return false;
    }
    if (passo && !passoAlTocco.isEmpty()) {
        riga(QStringLiteral("PASSO ") + passoAlTocco);
        passoAlTocco.clear();
    }
    QWidget* finestra = w->window();
    if (QWindow* handle = finestra->windowHandle()) {
        QTest::mouseClick(handle, Qt::LeftButton, {}, w->mapTo(finestra, *qui));
    } else {
        QTest::mouseClick(w, Qt::LeftButton, {}, *qui);
    }
    return true;
}

// The whole window as a PNG in TAVOLEX_SCHERMATE, when it names a folder.
void salvaSchermata(const QString& nome) {
    const QString cartella = qEnvironmentVariable("TAVOLEX_SCHERMATE");
    if (cartella.isEmpty()) return;
    static int numero = 0;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w->isVisible() && w->windowTitle() == QStringLiteral("TAVOLEX Zelto")) {
            w->grab().save(QStringLiteral("%1/gemello_%2_%3.png")
                               .arg(cartella, nome)
                               .arg(++numero));
            return;
        }
    }
}

QString titoloDomanda() {
    auto* l = qobject_cast<QLabel*>(perNome(QStringLiteral("conferma_titolo")));
    return l != nullptr ? l->text() : QString();
}

QString testoDomanda() {
    auto* l = qobject_cast<QLabel*>(perNome(QStringLiteral("conferma_testo")));
    return l != nullptr ? l->text().replace(QLatin1Char('\n'), QLatin1Char(' ')) : QString();
}

const QString kUscito = QStringLiteral("Lo scontrino è uscito?");
const QString kSi = QStringLiteral("Sì, è uscito");
const QString kNo = QStringLiteral("No, da riemettere");
const QString kNonEmesso = QStringLiteral("Documento non emesso");

// The dish whose two choices the parent adds to the price list, the options
// taken, and the wine served by the glass.
const QString kConOpzioni = QStringLiteral("Tagliata di manzo");
const QStringList kOpzioni = {QStringLiteral("Media"), QStringLiteral("Insalata +1,00")};
const QString kVino = QStringLiteral("Soave Classico");
const QString kNota = QStringLiteral("senza sale");

// ---- The waiter ----

// One step: polled until it answers true; `nome` is printed before the first
// poll, or at the first tap (`alTocco`).
struct Passo {
    QString nome;
    std::function<bool()> fatto;
    // The name is printed at the step's first tap, just before it: a kill
    // shortly after it then falls while that tap's write is under way.
    bool alTocco = false;
};

class Cameriere : public QObject {
public:
    Cameriere() {
        _pin = ambiente("TAVOLEX_GEMELLO_PIN", QStringLiteral("2580"));
        _giri = ambiente("TAVOLEX_GEMELLO_GIRI", QStringLiteral("3")).toInt();
        _uscito = ambiente("TAVOLEX_GEMELLO_USCITO", QStringLiteral("no")) == QLatin1String("si");
        _domandeAttese = ambiente("TAVOLEX_GEMELLO_DOMANDE", QStringLiteral("0")).toInt();
        _chiusura =
            ambiente("TAVOLEX_GEMELLO_CHIUSURA", QStringLiteral("no")) == QLatin1String("si");
        _via = qEnvironmentVariable("TAVOLEX_GEMELLO_VIA");
        _zFatte = ambiente("TAVOLEX_GEMELLO_ZFATTE", QStringLiteral("0")).toInt();
        _viaDomandaZ = qEnvironmentVariable("TAVOLEX_GEMELLO_DOMANDA_Z");
        _zSbagliata =
            ambiente("TAVOLEX_GEMELLO_Z_SBAGLIATA", QStringLiteral("no")) == QLatin1String("si");
        _orologio.start();
        accesso();
    }

    void batti() {
        if (_passi.empty()) return;
        Passo& p = _passi.front();
        if (!_iniziato) {
            if (p.alTocco) {
                passoAlTocco = p.nome;
            } else if (!p.nome.isEmpty()) {
                riga(QStringLiteral("PASSO ") + p.nome);
            }
            _iniziato = true;
            _inizio = _orologio.elapsed();
        }
        if (auto* scatola = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            riga(QStringLiteral("MESSAGGIO ") + scatola->text());
            QCoreApplication::exit(2);
            return;
        }
        // A Z the program recorded late (a run stopped during its close) is
        // told once, over whatever page: read, and closed.
        if (chiusuraPersaVista()) return;
        _dentro = true;
        const bool fatto = p.fatto();
        _dentro = false;
        if (fatto) {
            passoAlTocco.clear();
            // The steps it added come next, before those already waiting.
            _passi.pop_front();
            _passi.insert(_passi.begin(), _nuovi.begin(), _nuovi.end());
            _nuovi.clear();
            _iniziato = false;
        } else if (_orologio.elapsed() - _inizio > 60000) {
            QStringList testi;
            for (QWidget* w : mostrati())
                if (!testoDi(w).isEmpty()) testi << testoDi(w);
            for (QWidget* r : diClasse("RigaTile")) testi << QStringLiteral("[%1]").arg(voceRiga(r));
            salvaSchermata(QStringLiteral("bloccato"));
            riga(QStringLiteral("BLOCCATO ") + p.nome + QStringLiteral(" | ") +
                 testi.join(QStringLiteral(" | ")).replace(QLatin1Char('\n'), QLatin1Char(' ')));
            QCoreApplication::exit(3);
        }
    }

private:
    // True once the same widget has stayed in the same place on screen for
    // 0.15 s: a page still sliding in takes no taps.
    bool fermo(QWidget* w) {
        const QPoint dove = w != nullptr ? w->mapToGlobal(QPoint(0, 0)) : QPoint();
        if (w != _fermo || dove != _fermoDove) {
            _fermo = w;
            _fermoDove = dove;
            _fermoDa = _orologio.elapsed();
            return false;
        }
        return w != nullptr && _orologio.elapsed() - _fermoDa >= 150;
    }

    void poi(const QString& nome, std::function<bool()> fatto, bool alTocco = false) {
        if (_dentro) {
            _nuovi.push_back({nome, std::move(fatto), alTocco});
        } else {
            _passi.push_back({nome, std::move(fatto), alTocco});
        }
    }

    void poiAlTocco(const QString& nome, std::function<bool()> fatto) {
        poi(nome, std::move(fatto), true);
    }

    // Log-in, then the question a stopped print left, then the room.
    void accesso() {
        poi(QStringLiteral("accesso"), [this] {
            // In once the access cover has gone.
            if (perNome(QStringLiteral("bloccoApp")) == nullptr && !diClasse("TavoloTile").isEmpty())
                return true;
            if (titoloDomanda() == kUscito) return true;
            const QList<QWidget*> tastierini = diClasse("TastierinoPin");
            if (!tastierini.isEmpty()) {
                if (_orologio.elapsed() - _pinBattuto < 3000) return false;
                _pinBattuto = _orologio.elapsed();
                for (const QChar c : _pin) QTest::keyClick(tastierini.last(), c.toLatin1());
                return false;
            }
            if (QWidget* anna = uno(QStringLiteral("Anna"))) tocca(anna);
            return false;
        });
        poi({}, [this] { return prossimaDomanda(); });
    }

    // The next question a stopped print left, or the room once none is left.
    // A print the printer's counters settle at the start is not asked about:
    // once the file holds no print left to ask about and none is asked, the
    // room is served.
    bool prossimaDomanda() {
        if (_domandeAttese > 0 && titoloDomanda() == kUscito) {
            domanda();
            return true;
        }
        if (_domandeAttese > 0) {
            if (diClasse("TavoloTile").isEmpty() || stampeInterrotte() != 0) return false;
            if (titoloDomanda() == kUscito) return false;
            riga(QStringLiteral("SALDATE ") + QString::number(_domandeAttese));
            _domandeAttese = 0;
        }
        sala();
        return true;
    }

    // The documents of open orders still left "Stampa interrotta" in the
    // program's file, read as the program reads them; -1 while the file
    // cannot be read (the program is writing it).
    static int stampeInterrotte() {
        const QString percorso =
            QDir(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation))
                .filePath(QStringLiteral("tavolex_zelto.sqlite"));
        sqlite3* db = nullptr;
        int n = -1;
        if (sqlite3_open_v2(QFile::encodeName(percorso).constData(), &db, SQLITE_OPEN_READONLY,
                            nullptr) == SQLITE_OK) {
            sqlite3_stmt* st = nullptr;
            const char* sql =
                "SELECT COUNT(*) FROM comande co JOIN documenti d ON d.comanda_id = co.id "
                "WHERE co.stato IN ('APERTA', 'PRECONTO') AND d.stato_fiscale = 'ERRORE' "
                "AND d.rt_errore LIKE 'Stampa interrotta%'";
            if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) == SQLITE_OK &&
                sqlite3_step(st) == SQLITE_ROW)
                n = sqlite3_column_int(st, 0);
            sqlite3_finalize(st);
        }
        sqlite3_close(db);
        return n;
    }

    // One "did it come out?" left by the last run, answered as told.
    void domanda() {
        poi(QStringLiteral("domanda"), [this] {
            QWidget* risposta = uno(_uscito ? kSi : kNo);
            if (titoloDomanda() != kUscito || risposta == nullptr || !fermo(risposta) ||
                !puntoLibero(risposta))
                return false;
            const QString testo = testoDomanda();
            riga(QStringLiteral("DOMANDA ") + testo);
            salvaSchermata(QStringLiteral("domanda"));
            static const QRegularExpression dove(QStringLiteral("^Tavolo (\\S+) · "));
            const QString tavolo = dove.match(testo).captured(1);
            riga(QStringLiteral("PASSO risposta uscito=") +
                 (_uscito ? QStringLiteral("si") : QStringLiteral("no")));
            const int banco = contiBanco();
            tocca(risposta);
            --_domandeAttese;
            poi({}, [this, testo, tavolo, banco] {
                if (titoloDomanda() == kUscito && testoDomanda() == testo) {
                    _risposta = _orologio.elapsed();
                    return false;
                }
                // A share's receipt leaves the bill open and its table taken:
                // after three seconds the room is taken as it shows.
                // A counter bill settled by "Sì" leaves the room's list.
                if (_uscito && tavolo.isEmpty() && contiBanco() >= banco &&
                    _orologio.elapsed() - _risposta <= 3000)
                    return false;
                // "Sì" closes a settled bill: its table shows free once stored.
                if (_uscito && !tavolo.isEmpty() && _orologio.elapsed() - _risposta <= 3000) {
                    for (QWidget* t : diClasse("TavoloTile")) {
                        const QString nome = t->accessibleName();
                        if (nome.startsWith(QStringLiteral("Tavolo ") + tavolo +
                                            QLatin1Char(',')) &&
                            !nome.endsWith(QLatin1String(", libero")))
                            return false;
                    }
                }
                riga(QStringLiteral("SCRITTO risposta"));
                poi({}, [this] { return prossimaDomanda(); });
                return true;
            });
            return true;
        });
    }

    // The counter bills the room lists.
    static int contiBanco() {
        int n = 0;
        for (QWidget* r : diClasse("RigaContoBanco"))
            if (dentro(r, QStringLiteral("elenco_conti"))) ++n;
        return n;
    }

    // The room as it shows at the start, then one table after another.
    void sala() {
        poi(QStringLiteral("sala"), [this] {
            const QList<QWidget*> tessere = diClasse("TavoloTile");
            if (tessere.isEmpty()) return false;
            // The open bills' list has been filled once its total shows.
            auto* totale = qobject_cast<QLabel*>(perNome(QStringLiteral("totale_conti")));
            if (totale != nullptr && totale->text().isEmpty()) return false;
            QStringList occupati;
            // One "-" for each counter bill the room lists.
            for (int i = contiBanco(); i > 0; --i) occupati << QStringLiteral("-");
            for (QWidget* t : tessere) {
                const QString nome = t->accessibleName();
                if (!nome.endsWith(QLatin1String(", libero")))
                    occupati << nome.section(QLatin1Char(','), 0, 0).mid(7);
            }
            occupati.sort();
            riga(QStringLiteral("SALA occupati=") + occupati.join(QLatin1Char(',')));
            salvaSchermata(QStringLiteral("sala"));
            if (_chiusura && _serviti < _giri) {
                banco();
            } else {
                tavolo();
            }
            return true;
        });
    }

    void tavolo() {
        if (_serviti >= _giri && _chiusura && !_chiusa) {
            chiudiGiornata();
            return;
        }
        if (_serviti >= _giri) {
            poi(QStringLiteral("fine"), [] {
                riga(QStringLiteral("FINE"));
                for (QWidget* w : QApplication::topLevelWidgets())
                    if (w->isVisible() && w->windowTitle() == QStringLiteral("TAVOLEX Zelto")) w->close();
                return true;
            });
            return;
        }
        poiAlTocco(QStringLiteral("apri_tavolo"), [this] {
            QWidget* scelto = nullptr;
            // An open table first (the last run left it), else a free one.
            for (QWidget* t : diClasse("TavoloTile")) {
                const QString nome = t->accessibleName();
                if (!nome.endsWith(QLatin1String(", libero"))) {
                    scelto = t;
                    break;
                }
            }
            bool libero = false;
            if (scelto == nullptr) {
                const QList<QWidget*> tessere = diClasse("TavoloTile");
                if (tessere.isEmpty()) return false;
                scelto = tessere.at(_serviti % tessere.size());
                libero = true;
            }
            if (!fermo(scelto) || !puntoLibero(scelto)) return false;
            _tavolo = scelto->accessibleName().section(QLatin1Char(','), 0, 0).mid(7);
            tocca(scelto);
            if (libero) coperti();
            comanda();
            return true;
        });
    }

    // A tap on a button, brought into view first when its page hides it in
    // part. Inside a page that scrolls under a finger, the scroller holds a
    // synthetic press back (a finger's comes through once it is sure no drag
    // begins): the button found is clicked as the tap would. False when
    // nothing of it can be reached yet.
    static bool toccaBottone(QWidget* w) {
        QScrollArea* area = nullptr;
        for (QWidget* p = w->parentWidget(); p != nullptr && area == nullptr; p = p->parentWidget())
            area = qobject_cast<QScrollArea*>(p);
        if (area != nullptr && w->visibleRegion().boundingRect() != w->rect())
            area->ensureWidgetVisible(w, 8, 8);
        auto* b = qobject_cast<QAbstractButton*>(w);
        if (b == nullptr || area == nullptr || !QScroller::hasScroller(area->viewport()))
            return tocca(w, false);
        if (!puntoLibero(w)) return false;
        b->click();
        return true;
    }

    // The day close's dialog (one button, "OK") shown last, with its title
    // and text; none when none shows.
    struct AvvisoChiusura {
        QString titolo;
        QString testo;
        QWidget* ok = nullptr;
    };
    static std::optional<AvvisoChiusura> avvisoChiusura() {
        QWidget* dialogo = nullptr;
        for (QWidget* w : mostrati())
            if (w->objectName() == QLatin1String("avviso_chiusura")) dialogo = w;
        if (dialogo == nullptr) return std::nullopt;
        AvvisoChiusura a;
        if (auto* t = dialogo->findChild<QLabel*>(QStringLiteral("titolo_dialogo")))
            a.titolo = t->text();
        if (auto* t = dialogo->findChild<QLabel*>(QStringLiteral("testo_dialogo")))
            a.testo = t->text();
        a.ok = uno(QStringLiteral("OK"), false, QStringLiteral("avviso_chiusura"));
        return a;
    }

    // The number a close dialog's title names ("Chiusura n. 42 …"), or "-".
    static QString numeroChiusura(const QString& titolo) {
        static const QRegularExpression n(QStringLiteral("^Chiusura n\\. (\\d+) "));
        const auto m = n.match(titolo);
        return m.hasMatch() ? m.captured(1) : QStringLiteral("-");
    }

    // A Z made and never recorded, now recorded and told: "SCRITTO
    // chiusura_persa", then "OK". True while such a dialog shows.
    bool chiusuraPersaVista() {
        const std::optional<AvvisoChiusura> a = avvisoChiusura();
        if (!a || !a->testo.startsWith(QLatin1String("La stampante ha fatto la chiusura")))
            return false;
        // Told once: a dialog still going away is not read again. (Its
        // tap may delete it at once.)
        if (a->ok == nullptr || a->ok == _toccato || !fermo(a->ok)) return true;
        _toccato = a->ok;
        if (!toccaBottone(a->ok)) {
            _toccato = nullptr;
            return true;
        }
        riga(QStringLiteral("SCRITTO chiusura_persa numero=") + numeroChiusura(a->titolo));
        return true;
    }

    // Something the doubles never cause: named, and the run ends.
    static void inatteso(const QString& cosa) {
        riga(QStringLiteral("INATTESO ") + cosa);
        salvaSchermata(QStringLiteral("inatteso"));
        QCoreApplication::exit(4);
    }

    // The day close from the "Analisi" section: "Esegui chiusura", then
    // "Esegui chiusura Z" (once the parent lets it), then the final dialog.
    void chiudiGiornata() {
        _chiusa = true;
        poi(QStringLiteral("analisi"), [this] {
            QWidget* esegui = perNome(QStringLiteral("esegui_chiusura"));
            if (esegui != nullptr && esegui->isEnabled()) return true;
            QWidget* voce = uno(QStringLiteral("Analisi"), false, QStringLiteral("rail"));
            if (voce == nullptr)
                voce = uno(QStringLiteral("Analisi"), false, QStringLiteral("barra"));
            if (voce != nullptr && fermo(voce)) tocca(voce, false);
            return false;
        });
        // The printer's totals are read first, then the confirmation opens; a
        // tap while the start's own look for lost Zs runs does nothing.
        poi({}, [this] {
            if (perNome(QStringLiteral("conferma_chiusura")) != nullptr) return true;
            QWidget* esegui = perNome(QStringLiteral("esegui_chiusura"));
            if (esegui == nullptr || !esegui->isEnabled() || !fermo(esegui) ||
                _orologio.elapsed() - _toccoChiusura < 3000)
                return false;
            if (toccaBottone(esegui)) _toccoChiusura = _orologio.elapsed();
            return false;
        });
        poi(QStringLiteral("chiusura_z"), [this] {
            QWidget* si = uno(QStringLiteral("Esegui chiusura Z"), false,
                              QStringLiteral("conferma_chiusura"));
            if (si == nullptr || !fermo(si) || !puntoLibero(si)) return false;
            if (!_via.isEmpty() && !QFile::exists(_via)) return false;
            if (!toccaBottone(si)) return false;
            esitoChiusura();
            return true;
        });
    }

    void esitoChiusura() {
        poi({}, [this] {
            static const QRegularExpression fatta(
                QStringLiteral("^La chiusura(?: n\\. (\\d+))? è stata fatta sulla stampante\\?$"));
            const auto m = fatta.match(titoloDomanda());
            // Unnumbered, it would be about a Z whose closure the program
            // never read: the doubles always answer that reading.
            if (m.hasMatch() && m.captured(1).isEmpty()) {
                inatteso(titoloDomanda() + QStringLiteral(" ") + testoDomanda());
                return false;
            }
            if (m.hasMatch()) {
                if (!_viaDomandaZ.isEmpty() && !QFile::exists(_viaDomandaZ)) {
                    if (!_domandaZVista) riga(QStringLiteral("PASSO domanda_z"));
                    _domandaZVista = true;
                    return false;
                }
                // Asked only where nothing can read it: the paper tells,
                // unless the cashier gets it wrong.
                const bool si = (m.captured(1).toInt() <= _zFatte) != _zSbagliata;
                QWidget* b = uno(si ? QStringLiteral("Sì, è stata fatta") : QStringLiteral("No"),
                                 false, QStringLiteral("conferma"));
                if (b == nullptr || b == _toccato || !fermo(b)) return false;
                _toccato = b;
                if (!toccaBottone(b)) {
                    _toccato = nullptr;
                    return false;
                }
                riga(QStringLiteral("DOMANDA chiusura numero=%1 fatta=%2")
                         .arg(m.captured(1), si ? QStringLiteral("si") : QStringLiteral("no")));
                return false;
            }
            if (titoloDomanda() == QLatin1String("La chiusura è uscita?")) {
                inatteso(titoloDomanda() + QStringLiteral(" ") + testoDomanda());
                return false;
            }
            const std::optional<AvvisoChiusura> a = avvisoChiusura();
            if (!a) return false;
            if (a->titolo == QLatin1String("Chiusura non eseguita")) {
                inatteso(a->titolo + QStringLiteral(" ") + a->testo);
                return false;
            }
            if (a->ok == nullptr || !fermo(a->ok) || !toccaBottone(a->ok)) return false;
            riga(QStringLiteral("SCRITTO chiusura numero=") + numeroChiusura(a->titolo));
            tavolo();
            return true;
        });
    }

    // A counter sale from the frame's "Banco": the chooser when bills are
    // open (the one the last run left is taken up again, or now and then a new
    // one), else the order page at once.
    void banco() {
        poiAlTocco(QStringLiteral("banco"), [this] {
            QWidget* voce = uno(QStringLiteral("Banco"), false, QStringLiteral("rail"));
            if (voce == nullptr) voce = uno(QStringLiteral("Banco"), false, QStringLiteral("barra"));
            if (voce == nullptr || !fermo(voce) || !tocca(voce)) return false;
            _tavolo = QStringLiteral("-");
            poi({}, [this] {
                if (!diClasse("ProdottoTile").isEmpty()) {
                    comanda();
                    return true;
                }
                QWidget* scelta = perNome(QStringLiteral("scegli_conto_banco"));
                if (scelta == nullptr) return false;
                QList<QWidget*> conti;
                for (QWidget* r : diClasse("RigaContoBanco"))
                    if (dentro(r, QStringLiteral("scegli_conto_banco"))) conti << r;
                QWidget* nuovo = uno(QStringLiteral("Nuovo conto"), false,
                                     QStringLiteral("scegli_conto_banco"));
                const bool apriNuovo = conti.size() == 1 && _serviti % 2 == 1 && _serviti + 1 < _giri;
                QWidget* bersaglio = apriNuovo || conti.isEmpty() ? nuovo : conti.first();
                if (bersaglio == nullptr || !fermo(bersaglio) || !puntoLibero(bersaglio)) return false;
                riga(QStringLiteral("PASSO ") +
                     (bersaglio == nuovo ? QStringLiteral("nuovo_conto") : QStringLiteral("riprendi_conto")));
                tocca(bersaglio);
                poi({}, [this] {
                    if (diClasse("ProdottoTile").isEmpty()) return false;
                    comanda();
                    return true;
                });
                return true;
            });
            return true;
        });
    }

    void coperti() {
        poiAlTocco(QStringLiteral("coperti"), [this] {
            QWidget* due = uno(QStringLiteral("2"), false, QStringLiteral("chiedi_coperti"));
            if (due == nullptr || !fermo(due) || !tocca(due)) return false;
            return true;
        });
    }

    QStringList righeMostrate() const {
        QStringList out;
        for (QWidget* r : diClasse("RigaTile")) out << r->accessibleName();
        return out;
    }

    void comanda() {
        poi({}, [this] {
            if (diClasse("ProdottoTile").isEmpty()) return false;
            riga(QStringLiteral("SCRITTO comanda tavolo=") + _tavolo);
            // Two products this order does not hold yet.
            const QStringList gia = righeMostrate();
            QStringList scelti;
            for (QWidget* p : diClasse("ProdottoTile")) {
                const QString nome = p->accessibleName();
                if (!gia.contains(nome) && !scelti.contains(nome)) scelti << nome;
                if (scelti.size() == 2) break;
            }
            // An order reopened many times may hold them all: one more of any.
            for (QWidget* p : diClasse("ProdottoTile")) {
                if (scelti.size() == 2) break;
                if (!scelti.contains(p->accessibleName())) scelti << p->accessibleName();
            }
            for (const QString& nome : scelti) aggiungi(nome);
            if (_tavolo != QLatin1String("-") && !_unita) prodottiVari();
            if (_tavolo == QLatin1String("-")) {
                conto();
            } else if (!_unita) {
                invia();
                sposta();
            } else {
                unisci();
            }
            return true;
        });
    }

    void aggiungi(const QString& nome) {
        poiAlTocco(QStringLiteral("aggiungi"), [this, nome] {
            for (QWidget* p : diClasse("ProdottoTile")) {
                if (p->accessibleName() == nome) {
                    if (!fermo(p) || !tocca(p)) return false;
                    poi({}, [this, nome] {
                        if (!righeMostrate().contains(nome)) return false;
                        riga(QStringLiteral("SCRITTO riga tavolo=%1 descrizione=%2").arg(_tavolo, nome));
                        return true;
                    });
                    return true;
                }
            }
            return false;
        });
    }

    // The row tile named `nome` that has changed since `prima` (what the
    // rows said before the tap), or any tile of that name when `prima` is empty.
    // Two rows may read the same (one sent, one new): what counts is how
    // many read so.
    static QWidget* rigaCambiata(const QString& nome, QStringList prima = {}) {
        const bool qualsiasi = prima.isEmpty();
        QWidget* trovata = nullptr;
        for (QWidget* r : diClasse("RigaTile")) {
            if (r->accessibleName() != nome) continue;
            if (!qualsiasi && prima.removeOne(voceRiga(r))) continue;
            trovata = r;
        }
        return trovata;
    }

    static QString voceRiga(const QWidget* r) {
        return r->accessibleName() + QStringLiteral(" | ") + r->accessibleDescription();
    }

    static QStringList vociRighe() {
        QStringList out;
        for (QWidget* r : diClasse("RigaTile")) out << voceRiga(r);
        return out;
    }

    // A tool of the selected row named `riga`.
    static QWidget* strumento(const QString& testo, const QString& riga) {
        for (QWidget* w : conTesto(testo)) {
            for (QWidget* p = w->parentWidget(); p != nullptr; p = p->parentWidget()) {
                if (QString::fromLatin1(p->metaObject()->className()).endsWith(QLatin1String("RigaTile"))) {
                    if (p->accessibleName() == riga) return w;
                    break;
                }
            }
        }
        return nullptr;
    }

    // A tap on the catalogue's category chip `nome`, then on the tile
    // `prodotto` once the grid shows it.
    bool categoriaEProdotto(const QString& categoria, const QString& prodotto) {
        for (QWidget* p : diClasse("ProdottoTile")) {
            if (p->accessibleName() != prodotto) continue;
            return fermo(p) && tocca(p, false);
        }
        QWidget* chip = uno(categoria, false, QStringLiteral("listino"));
        if (chip != nullptr && fermo(chip)) tocca(chip, false);
        return false;
    }

    // The first table's other products and row actions: a dish with its two
    // choices, a glass of wine, a free item, which then takes one more and
    // one less, a note, one more and a gift of one of its two pieces. Each
    // write is named at the tap that makes it.
    void prodottiVari() {
        poi(QStringLiteral("apre_opzioni"), [this] {
            const QStringList prima = vociRighe();
            if (!categoriaEProdotto(QStringLiteral("Secondi"), kConOpzioni)) return false;
            poiAlTocco(QStringLiteral("opzioni"), [this, prima] {
                const QString scelte = QStringLiteral("chiedi_opzioni");
                for (const QString& o : kOpzioni) {
                    auto* chip = qobject_cast<QAbstractButton*>(uno(o, false, scelte));
                    if (chip == nullptr) return false;
                    if (!chip->isChecked()) {
                        if (fermo(chip)) tocca(chip, false);
                        return false;
                    }
                }
                QWidget* aggiungi = uno(QStringLiteral("Aggiungi"), false, scelte);
                if (aggiungi == nullptr || !aggiungi->isEnabled() || !fermo(aggiungi) ||
                    !tocca(aggiungi))
                    return false;
                poi({}, [this, prima] {
                    QWidget* r = rigaCambiata(kConOpzioni, prima);
                    if (r == nullptr) return false;
                    for (const QString& o : kOpzioni)
                        if (!r->accessibleDescription().contains(o.section(QStringLiteral(" +"), 0, 0)))
                            return false;
                    riga(QStringLiteral("SCRITTO opzioni tavolo=%1 descrizione=%2")
                             .arg(_tavolo, kConOpzioni));
                    return true;
                });
                return true;
            });
            return true;
        });
        poi(QStringLiteral("apre_calice"), [this] {
            const QStringList prima = vociRighe();
            if (!categoriaEProdotto(QStringLiteral("Vini"), kVino)) return false;
            poiAlTocco(QStringLiteral("calice"), [this, prima] {
                QWidget* calice =
                    uno(QStringLiteral("Calice · "), true, QStringLiteral("scelta_vino"));
                if (calice == nullptr || !fermo(calice) || !tocca(calice)) return false;
                poi({}, [this, prima] {
                    const QString nome = kVino + QStringLiteral(" · calice");
                    if (rigaCambiata(nome, prima) == nullptr) return false;
                    riga(QStringLiteral("SCRITTO riga tavolo=%1 descrizione=%2").arg(_tavolo, nome));
                    return true;
                });
                return true;
            });
            return true;
        });
        // A name no other row has: its quantity, note and gift are its own.
        _voce = QStringLiteral("Piatto del giorno %1-%2")
                    .arg(QCoreApplication::applicationPid())
                    .arg(_serviti);
        poi(QStringLiteral("apre_voce_libera"), [this] {
            QWidget* tile = uno(QStringLiteral("Voce libera"), false, QStringLiteral("listino"));
            if (tile == nullptr || !fermo(tile) || !tocca(tile)) return false;
            poiAlTocco(QStringLiteral("voce_libera"), [this] {
                const QString dialogo = QStringLiteral("dialogo_voce_libera");
                auto* descrizione = qobject_cast<QLineEdit*>(perNome(QStringLiteral("descrizione_voce")));
                auto* prezzo = qobject_cast<QLineEdit*>(perNome(QStringLiteral("prezzo_voce")));
                QWidget* aggiungi = uno(QStringLiteral("Aggiungi"), false, dialogo);
                if (descrizione == nullptr || prezzo == nullptr || aggiungi == nullptr ||
                    !fermo(aggiungi))
                    return false;
                if (descrizione->text() != _voce) {
                    descrizione->clear();
                    QTest::keyClicks(descrizione, _voce);
                    return false;
                }
                if (prezzo->text() != QLatin1String("7,50")) {
                    prezzo->clear();
                    QTest::keyClicks(prezzo, QStringLiteral("7,50"));
                    return false;
                }
                if (!tocca(aggiungi)) return false;
                poi({}, [this] {
                    if (rigaCambiata(_voce) == nullptr) return false;
                    riga(QStringLiteral("SCRITTO riga tavolo=%1 descrizione=%2").arg(_tavolo, _voce));
                    return true;
                });
                return true;
            });
            return true;
        });
        quantita(QStringLiteral("Aggiungi uno"), 2);
        quantita(QStringLiteral("Togli uno"), 1);
        poi(QStringLiteral("apre_nota"), [this] {
            QWidget* nota = strumentoScelto(QStringLiteral("Nota"));
            if (nota == nullptr || !fermo(nota) || !tocca(nota)) return false;
            poiAlTocco(QStringLiteral("nota tavolo=%1 descrizione=%2 nota=%3").arg(_tavolo, _voce, kNota),
                       [this] {
                auto* campo = qobject_cast<QLineEdit*>(perNome(QStringLiteral("nota_riga")));
                QWidget* salva = uno(QStringLiteral("Salva"), false, QStringLiteral("dialogo_nota"));
                if (campo == nullptr || salva == nullptr || !fermo(salva)) return false;
                if (campo->text() != kNota) {
                    campo->clear();
                    QTest::keyClicks(campo, kNota);
                    return false;
                }
                if (!tocca(salva)) return false;
                poi({}, [this] {
                    QWidget* r = rigaCambiata(_voce);
                    if (r == nullptr || !r->accessibleDescription().contains(kNota)) return false;
                    riga(QStringLiteral("SCRITTO nota tavolo=%1 descrizione=%2 nota=%3")
                             .arg(_tavolo, _voce, kNota));
                    return true;
                });
                return true;
            });
            return true;
        });
        quantita(QStringLiteral("Aggiungi uno"), 2);
        // One of the two pieces offered: the row splits in two.
        poi(QStringLiteral("apre_omaggio"), [this] {
            QWidget* dono = strumentoScelto(QStringLiteral("Omaggio"));
            if (dono == nullptr || !fermo(dono) || !tocca(dono)) return false;
            poiAlTocco(QStringLiteral("omaggio tavolo=%1 descrizione=%2").arg(_tavolo, _voce), [this] {
                QWidget* offri = uno(QStringLiteral("Offri"), false, QStringLiteral("dialogo_omaggio"));
                if (offri == nullptr || !fermo(offri) || !tocca(offri)) return false;
                poi({}, [this] {
                    for (QWidget* r : diClasse("RigaTile")) {
                        if (r->accessibleName() != _voce ||
                            !r->accessibleDescription().endsWith(QStringLiteral(" · omaggio")))
                            continue;
                        riga(QStringLiteral("SCRITTO omaggio tavolo=%1 descrizione=%2")
                                 .arg(_tavolo, _voce));
                        return true;
                    }
                    return false;
                });
                return true;
            });
            return true;
        });
        // Back to the favourites for the next table.
        poi({}, [this] {
            QWidget* chip = uno(QStringLiteral("Preferiti"), false, QStringLiteral("listino"));
            return chip != nullptr && fermo(chip) && tocca(chip, false);
        });
    }

    // The tool `testo` of the free item's row, selecting the row first.
    QWidget* strumentoScelto(const QString& testo) {
        if (QWidget* w = strumento(testo, _voce)) return w;
        QWidget* r = rigaCambiata(_voce);
        if (r != nullptr && fermo(r)) tocca(r, false);
        return nullptr;
    }

    // "Aggiungi uno" or "Togli uno" on the free item, which then counts `dopo`.
    void quantita(const QString& testo, int dopo) {
        const QString nome = testo == QLatin1String("Aggiungi uno") ? QStringLiteral("aggiungi_uno")
                                                                    : QStringLiteral("togli_uno");
        poiAlTocco(
            QStringLiteral("%1 tavolo=%2 descrizione=%3 quantita=%4").arg(nome, _tavolo, _voce).arg(dopo),
            [this, testo, dopo] {
                QWidget* b = strumentoScelto(testo);
                if (b == nullptr || !fermo(b) || !tocca(b)) return false;
                poi({}, [this, dopo] {
                    QWidget* r = rigaCambiata(_voce);
                    if (r == nullptr ||
                        !r->accessibleDescription().startsWith(QString::number(dopo) + QStringLiteral("×")))
                        return false;
                    riga(QStringLiteral("SCRITTO quantita tavolo=%1 descrizione=%2 quantita=%3")
                             .arg(_tavolo, _voce)
                             .arg(dopo));
                    return true;
                });
                return true;
            });
    }

    void invia() {
        poiAlTocco(QStringLiteral("invio_cucina"), [this] {
            QWidget* b = uno(QStringLiteral("Invia in cucina"), true);
            if (b == nullptr || !b->isEnabled() || !fermo(b) || !tocca(b)) return false;
            poi({}, [this] {
                // Sent and stored once nothing is left to send: "Reinvia"
                // takes the place of the send button. (A course sent earlier
                // may already read "Inviata" while this send is under way.)
                if (uno(QStringLiteral("Reinvia in cucina")) == nullptr) return false;
                riga(QStringLiteral("SCRITTO inviata tavolo=") + _tavolo);
                return true;
            });
            return true;
        });
    }

    // The picker of "Sposta": the order moved to a free table, or (for the
    // second table of a round) merged into the one served.
    void sposta() {
        poi(QStringLiteral("sposta"), [this] {
            QWidget* b = uno(QStringLiteral("Sposta o unisci il tavolo"));
            if (b == nullptr) b = uno(QStringLiteral("Sposta"));
            if (b == nullptr || !b->isEnabled() || !fermo(b) || !tocca(b)) return false;
            poi({}, [this] {
                QWidget* scelta = nullptr;
                for (QWidget* t : diClasse("SceltaTile")) {
                    if (!dentro(t, QStringLiteral("sposta_unisci"))) continue;
                    if (t->accessibleName().endsWith(QLatin1String(", libero: sposta qui"))) {
                        scelta = t;
                        break;
                    }
                }
                if (scelta == nullptr) {
                    // No free table: the order stays where it is.
                    QWidget* annulla =
                        uno(QStringLiteral("Annulla"), false, QStringLiteral("sposta_unisci"));
                    if (diClasse("SceltaTile").isEmpty() || annulla == nullptr || !fermo(annulla) ||
                        !tocca(annulla))
                        return false;
                    poi({}, [this] { return perNome(QStringLiteral("sposta_unisci")) == nullptr; });
                    secondoTavolo();
                    return true;
                }
                if (!fermo(scelta) || !puntoLibero(scelta)) return false;
                riga(QStringLiteral("PASSO sposta_qui da=%1 a=%2")
                         .arg(_tavolo, scelta->accessibleName().section(QLatin1Char(','), 0, 0).mid(7)));
                tocca(scelta);
                poi({}, [this] {
                    avvisoCucina();
                    static const QRegularExpression fatto(QStringLiteral(
                        "^Conto spostato dal tavolo (\\S+) al tavolo (\\S+)\\.(?: .*)?$"));
                    for (QWidget* w : conTesto(QStringLiteral("Conto spostato dal tavolo"), true)) {
                        const auto m = fatto.match(testoDi(w));
                        if (!m.hasMatch()) continue;
                        riga(QStringLiteral("SCRITTO sposta da=%1 a=%2")
                                 .arg(m.captured(1), m.captured(2)));
                        _tavolo = m.captured(2);
                        secondoTavolo();
                        return true;
                    }
                    return false;
                });
                return true;
            });
            return true;
        });
    }

    // "Avvisare la cucina?" after a move of sent dishes: the notice is printed.
    void avvisoCucina() {
        if (titoloDomanda() != QLatin1String("Avvisare la cucina?")) return;
        if (QWidget* si = uno(QStringLiteral("Stampa avviso"))) {
            if (fermo(si)) tocca(si);
        }
    }

    // Back to the room and a second table, which is merged into the first.
    void secondoTavolo() {
        poi(QStringLiteral("secondo_tavolo"), [this] {
            QWidget* indietro = uno(QStringLiteral("Indietro"));
            if (indietro == nullptr || !fermo(indietro) || !tocca(indietro)) return false;
            poi({}, [this] {
                if (!diClasse("ProdottoTile").isEmpty()) return false;
                QWidget* scelto = nullptr;
                for (QWidget* t : diClasse("TavoloTile")) {
                    const QString nome = t->accessibleName();
                    if (nome.endsWith(QLatin1String(", libero")) &&
                        !nome.startsWith(QStringLiteral("Tavolo ") + _tavolo + QLatin1Char(','))) {
                        scelto = t;
                        break;
                    }
                }
                if (scelto == nullptr) {
                    // No free table: the first one's bill goes on alone.
                    for (QWidget* t : diClasse("TavoloTile")) {
                        if (!t->accessibleName().startsWith(QStringLiteral("Tavolo ") + _tavolo +
                                                            QLatin1Char(',')))
                            continue;
                        if (!fermo(t) || !tocca(t)) return false;
                        poi({}, [] { return !diClasse("ProdottoTile").isEmpty(); });
                        preconto();
                        return true;
                    }
                    return false;
                }
                if (!fermo(scelto) || !puntoLibero(scelto)) return false;
                _primo = _tavolo;
                _tavolo = scelto->accessibleName().section(QLatin1Char(','), 0, 0).mid(7);
                _unita = true;
                tocca(scelto);
                coperti();
                comanda();
                return true;
            });
            return true;
        });
    }

    void unisci() {
        poi(QStringLiteral("unione"), [this] {
            QWidget* b = uno(QStringLiteral("Sposta o unisci il tavolo"));
            if (b == nullptr) b = uno(QStringLiteral("Sposta"));
            if (b == nullptr || !b->isEnabled() || !fermo(b) || !tocca(b)) return false;
            poi({}, [this] {
                const QString nome =
                    QStringLiteral("Tavolo ") + _primo + QStringLiteral(", occupato: unisci i conti");
                for (QWidget* t : diClasse("SceltaTile")) {
                    if (t->accessibleName() != nome || !dentro(t, QStringLiteral("sposta_unisci")))
                        continue;
                    if (!fermo(t) || !tocca(t)) return false;
                    poi({}, [this] {
                        QWidget* si = uno(QStringLiteral("Unisci"));
                        if (titoloDomanda() != QLatin1String("Unire i conti?") || si == nullptr ||
                            !fermo(si) || !puntoLibero(si))
                            return false;
                        riga(QStringLiteral("PASSO unisci da=%1 a=%2").arg(_tavolo, _primo));
                        tocca(si);
                        poi({}, [this] {
                            avvisoCucina();
                            static const QRegularExpression fatto(QStringLiteral(
                                "^Conti uniti: il tavolo (\\S+) è passato sul tavolo (\\S+)\\.(?: .*)?$"));
                            for (QWidget* w : conTesto(QStringLiteral("Conti uniti: "), true)) {
                                const auto m = fatto.match(testoDi(w));
                                if (!m.hasMatch()) continue;
                                riga(QStringLiteral("SCRITTO unione da=%1 a=%2")
                                         .arg(m.captured(1), m.captured(2)));
                                _tavolo = m.captured(2);
                                _unita = false;
                                poi({}, [] { return !diClasse("ProdottoTile").isEmpty(); });
                                invia();
                                preconto();
                                return true;
                            }
                            return false;
                        });
                        return true;
                    });
                    return true;
                }
                return false;
            });
            return true;
        });
    }

    // The pre-bill, then back to the room, where the table shows it printed,
    // and into the order again for the bill.
    void preconto() {
        poiAlTocco(QStringLiteral("preconto"), [this] {
            QWidget* b = uno(QStringLiteral("Preconto"));
            if (b == nullptr || !b->isEnabled() || !fermo(b) || !tocca(b)) return false;
            poi({}, [this] {
                QWidget* indietro = uno(QStringLiteral("Indietro"));
                if (indietro == nullptr || !fermo(indietro) || !tocca(indietro)) return false;
                poi({}, [this] {
                    const QString nome =
                        QStringLiteral("Tavolo ") + _tavolo + QStringLiteral(", preconto stampato");
                    for (QWidget* t : diClasse("TavoloTile")) {
                        if (t->accessibleName() != nome || !fermo(t) || !tocca(t)) continue;
                        riga(QStringLiteral("SCRITTO preconto tavolo=") + _tavolo);
                        poi({}, [] { return !diClasse("ProdottoTile").isEmpty(); });
                        conto();
                        return true;
                    }
                    return false;
                });
                return true;
            });
            return true;
        });
    }

    // The bill: a table's in two shares every other round, the first paid by
    // card and the second in cash; else whole, in cash.
    void conto() {
        poiAlTocco(QStringLiteral("conto"), [this] {
            QWidget* b = uno(QStringLiteral("Conto"));
            if (b == nullptr || !b->isEnabled() || !fermo(b) || !tocca(b)) return false;
            _pagamento = QStringLiteral("Contanti");
            if (_tavolo != QLatin1String("-") && _serviti % 2 == 0) {
                quote();
                pagamento(QStringLiteral("Carta"));
            }
            scontrino();
            return true;
        });
    }

    void quote() {
        poi(QStringLiteral("quota"), [this] {
            QWidget* b = uno(QStringLiteral("Quota conto"));
            if (b == nullptr || !b->isEnabled() || !fermo(b) || !tocca(b)) return false;
            poi({}, [this] {
                QWidget* due = uno(QStringLiteral("2"), false, QStringLiteral("dialogo_quota"));
                if (due == nullptr || !fermo(due) || !tocca(due)) return false;
                poi({}, [] { return uno(QStringLiteral("Annulla quote")) != nullptr; });
                return true;
            });
            return true;
        });
    }

    void pagamento(const QString& modo) {
        poiAlTocco(QStringLiteral("pagamento"), [this, modo] {
            auto* b = qobject_cast<QAbstractButton*>(
                uno(modo, false, QStringLiteral("griglia_pagamenti")));
            if (b == nullptr || !fermo(b)) return false;
            if (!b->isChecked()) {
                tocca(b);
                return false;
            }
            _pagamento = modo;
            return true;
        });
    }

    void scontrino() {
        poiAlTocco(QStringLiteral("scontrino"), [this] {
            QWidget* b = uno(QStringLiteral("Emetti scontrino · "), true);
            if (b == nullptr) b = uno(QStringLiteral("Emetti quota "), true);
            if (b == nullptr || !b->isEnabled() || !fermo(b) || !puntoLibero(b)) return false;
            _importo = testoDi(b).section(QStringLiteral(" · "), 1);
            tocca(b);
            esito();
            return true;
        });
    }

    void esito() {
        poi({}, [this] {
            static const QRegularExpression emesso(
                QStringLiteral("^Scontrino(?: n\\. (\\d+))? emesso(?:, tavolo libero)?\\.$"));
            static const QRegularExpression quota(QStringLiteral(
                "^Scontrino(?: n\\. (\\d+))? emesso · da pagare ancora (.+) €$"));
            for (QWidget* w : conTesto(QStringLiteral("Scontrino"), true)) {
                const auto q = quota.match(testoDi(w));
                if (q.hasMatch() && q.captured(1) != _quotaVista) {
                    // The first share is stored; the second is paid in cash.
                    _quotaVista = q.captured(1);
                    riga(QStringLiteral("SCRITTO scontrino tavolo=%1 numero=%2 importo=%3 "
                                        "pagamento=%4 resta=%5")
                             .arg(_tavolo,
                                  q.captured(1).isEmpty() ? QStringLiteral("-") : q.captured(1),
                                  _importo, _pagamento, q.captured(2)));
                    pagamento(QStringLiteral("Contanti"));
                    scontrino();
                    return true;
                }
                const auto m = emesso.match(testoDi(w));
                if (!m.hasMatch()) continue;
                riga(QStringLiteral("SCRITTO scontrino tavolo=%1 numero=%2 importo=%3 pagamento=%4")
                         .arg(_tavolo, m.captured(1).isEmpty() ? QStringLiteral("-") : m.captured(1),
                              _importo, _pagamento));
                poi({}, [] {
                    // Back in the room once the bill and order pages have gone.
                    return diClasse("ProdottoTile").isEmpty() && !diClasse("TavoloTile").isEmpty();
                });
                if (_tavolo == QLatin1String("-")) {
                    ++_serviti;
                    tavolo();
                } else {
                    banco();
                }
                return true;
            }
            if (QWidget* fatto = uno(QStringLiteral("Fatto"), false)) tocca(fatto);
            if (titoloDomanda() == kUscito) {
                // The printer doubles never leave a doubt unless the run is killed.
                if (QWidget* si = uno(kSi)) tocca(si);
            }
            if (titoloDomanda() == kNonEmesso) {
                if (QWidget* ancora = uno(QStringLiteral("Riprova"))) tocca(ancora);
            }
            return false;
        });
    }

    std::deque<Passo> _passi;
    std::vector<Passo> _nuovi;
    QWidget* _fermo = nullptr;
    qint64 _fermoDa = 0;
    QPoint _fermoDove;
    bool _dentro = false;
    bool _iniziato = false;
    qint64 _inizio = 0;
    QElapsedTimer _orologio;
    QString _pin;
    int _giri = 3;
    bool _uscito = false;
    qint64 _pinBattuto = -10000;
    int _domandeAttese = 0;
    int _serviti = 0;
    QString _tavolo;
    QString _importo;
    qint64 _risposta = 0;  // when the question was last seen up
    QString _pagamento;  // how the receipt in flight is paid
    QString _quotaVista;  // the number of the last share's receipt seen
    QString _primo;      // the table a second one is merged into
    bool _unita = false;  // serving the second table of a round
    QString _voce;        // the free item of this round
    bool _chiusura = false;          // the run ends with the day close
    bool _chiusa = false;            // the day close was started
    QString _via;                    // the file the Z's confirmation waits for
    int _zFatte = 0;                 // the closures made before the run began
    QString _viaDomandaZ;            // the file the answer about a Z waits for
    bool _domandaZVista = false;     // "PASSO domanda_z" written
    bool _zSbagliata = false;        // that answer given wrongly
    qint64 _toccoChiusura = -10000;  // when "Esegui chiusura" was last tapped
    QPointer<QWidget> _toccato;      // the close's last dialog answered
};

Cameriere* cameriere = nullptr;

void batti() {
    if (cameriere == nullptr) cameriere = new Cameriere;
    cameriere->batti();
    QTimer::singleShot(10, batti);
}

void appenaCreata() {
    QTimer::singleShot(0, batti);
}

}  // namespace

int main(int argc, char** argv) {
    qAddPreRoutine(appenaCreata);
    return tavolex::runner::RunWithQt(argc, argv);
}
