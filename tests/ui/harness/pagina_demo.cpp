/*
 * Builds two pages for the tests, a demo page with one of each kit control and a bare placeholder
 * with a name. The demo page notes presses of its selection and action buttons by text, then
 * reaches the dialog, the sheet and the message through the `Navigatore` found from the page at
 * the moment of the press. The page does not keep a navigator, so it can be built first and placed
 * in a window later.
 */
#include "harness/pagina_demo.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "ui/barra_avvisi.h"
#include "ui/navigatore.h"
#include "ui/sovrapposizioni.h"
#include "ui/theme.h"
#include "ui/tocco.h"

namespace tavolex::test {

using namespace tavolex::ui;

PaginaDemo::PaginaDemo(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("pagina_demo"));
    setAutoFillBackground(true);
    QPalette p = palette();
    // The colour is written alpha first, so the leading FF makes it opaque. It shows only because
    // autoFillBackground has the widget paint its Window role.
    p.setColor(QPalette::Window, QColor::fromRgba(0xFFF6F1EA));
    setPalette(p);

    auto* colonna = new QVBoxLayout(this);
    colonna->setContentsMargins(24, 24, 24, 24);
    colonna->setSpacing(12);
    auto* titolo = new QLabel(QStringLiteral("Sala principale"), this);
    QFont f = titolo->font();
    f.setPixelSize(28);
    f.setBold(true);
    titolo->setFont(f);
    colonna->addWidget(titolo);

    auto* riga = new QHBoxLayout;
    sala = new BottoneSelezione(QStringLiteral("Sala"), this);
    banco = new BottoneSelezione(QStringLiteral("Banco"), this);
    sala->setChecked(true);
    campo = new QLineEdit(this);
    campo->setObjectName(QStringLiteral("campo"));
    campo->setPlaceholderText(QStringLiteral("Nota"));
    campo->setMinimumHeight(kBersaglioMinimo);
    menu = new QToolButton(this);
    menu->setText(QStringLiteral("Menu"));
    menu->setPopupMode(QToolButton::InstantPopup);
    bersaglioMinimo(menu);
    auto* tendina = new QMenu(menu);
    tendina->addAction(QStringLiteral("Rinomina"));
    tendina->addAction(QStringLiteral("Elimina"));
    menu->setMenu(tendina);
    riga->addWidget(sala);
    riga->addWidget(banco);
    riga->addWidget(campo, 1);
    riga->addWidget(menu);
    colonna->addLayout(riga);

    elenco = new QListWidget(this);
    for (int i = 1; i <= 40; ++i) elenco->addItem(QStringLiteral("Tavolo %1").arg(i));
    scorrimentoTouch(elenco);
    colonna->addWidget(elenco, 1);

    auto* azioni = new QHBoxLayout;
    apriDialogo = new QPushButton(QStringLiteral("Apri dialogo"), this);
    apriFoglio = new QPushButton(QStringLiteral("Apri foglio"), this);
    avviso = new QPushButton(QStringLiteral("Avviso"), this);
    for (QPushButton* b : {apriDialogo, apriFoglio, avviso}) {
        bersaglioMinimo(b);
        azioni->addWidget(b);
        // Connected before the buttons' own actions below: Qt runs slots in connection order, so
        // the press is already in `premuti` when the dialog, sheet or message comes up.
        connect(b, &QPushButton::clicked, this, [this, b] { premuti << b->text(); });
    }
    colonna->addLayout(azioni);

    connect(apriDialogo, &QPushButton::clicked, this, &PaginaDemo::mostraDialogo);
    connect(apriFoglio, &QPushButton::clicked, this, [this] {
        // Built afresh at each press, without a parent, and handed to the sheet. Its two buttons
        // have no handler here, so tapping them adds nothing to `premuti`.
        auto* voci = new QWidget;
        auto* v = new QVBoxLayout(voci);
        for (const char* t : {"Cambia operatore", "Impostazioni"}) {
            auto* b = new QPushButton(QString::fromUtf8(t), voci);
            b->setFlat(true);
            bersaglioMinimo(b);
            v->addWidget(b);
        }
        Navigatore::di(this)->apri(new FoglioInferiore(voci));
    });
    connect(avviso, &QPushButton::clicked, this, [this] {
        Navigatore::di(this)->avvisi()->mostra(QStringLiteral("Tavolo 5 liberato"));
    });
    for (BottoneSelezione* b : {sala, banco}) {
        // The press is only recorded: nothing here moves the selection from one button to the
        // other, so a test that wants "Banco" checked must set it.
        connect(b, &QPushButton::clicked, this, [this, b] { premuti << b->text(); });
    }
}

void PaginaDemo::mostraDialogo() {
    // A page outside any navigator has nowhere to show the dialog, and the call then does nothing.
    // The user's answer is dropped, since the tests look at the dialog and not at an outcome.
    if (Navigatore* n = Navigatore::di(this)) {
        (void)chiediConferma(*n, {QStringLiteral("Eliminare il tavolo 5?"),
                                  QStringLiteral("Il tavolo sparisce dalla sala. I conti già "
                                                 "fatti restano."),
                                  QStringLiteral("Elimina"), true});
    }
}

// The page comes back without a parent, for the caller to place. Its object name is the prefix and
// the name in lower case: "Impostazioni" is found as "segnaposto_impostazioni".
QWidget* paginaSegnaposto(const QString& nome, bool indietro) {
    auto* pagina = new QWidget;
    pagina->setObjectName(QStringLiteral("segnaposto_") + nome.toLower());
    pagina->setAutoFillBackground(true);
    auto* colonna = new QVBoxLayout(pagina);
    auto* etichetta = new QLabel(nome, pagina);
    const StileTitolo stile = titolo(28);
    etichetta->setFont(stile.font);
    etichetta->setAlignment(Qt::AlignCenter);
    colonna->addWidget(etichetta);
    if (indietro) {
        auto* pulsante = new QPushButton(QStringLiteral("Indietro"), pagina);
        pulsante->setMinimumHeight(kBersaglioMinimo);
        colonna->addWidget(pulsante);
        // The page is also the connection's context, so the handler goes with it. The navigator is
        // looked up at the click because the page is not in one yet while it is being built.
        QObject::connect(pulsante, &QPushButton::clicked, pagina, [pagina] {
            if (Navigatore* n = Navigatore::di(pagina)) n->chiudi(pagina);
        });
    }
    return pagina;
}

}  // namespace tavolex::test
