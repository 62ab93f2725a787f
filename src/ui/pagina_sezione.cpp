#include "ui/pagina_sezione.h"

#include <QHBoxLayout>
#include <QStackedLayout>
#include <QVBoxLayout>

#include "ui/bottone_icona.h"
#include "ui/colori_kit.h"
#include "ui/etichette.h"
#include "ui/superfici.h"

namespace tavolex::ui {

TestataTelefono testataTelefono(const QString& titolo, const QList<AzioneTestata>& azioni,
                                QWidget* parent) {
    TestataTelefono t;
    t.barra = new Barra(true, parent);
    t.barra->setObjectName(QStringLiteral("testata"));
    t.colonna = new QVBoxLayout(t.barra);
    t.colonna->setContentsMargins(12, 8, 12, 8);
    t.colonna->setSpacing(8);
    auto* riga = new QHBoxLayout;
    riga->setSpacing(0);
    riga->addWidget(etichettaTitolo(titolo, 24), 1);
    const auto scuro = [] { return colori::testo(); };
    for (const AzioneTestata& a : azioni) {
        auto* b = new BottoneIcona(a.icona, a.nome, scuro, t.barra);
        QObject::connect(b, &QAbstractButton::clicked, b, a.fa);
        riga->addWidget(b);
        t.pulsanti.append(b);
    }
    t.colonna->addLayout(riga);
    return t;
}

void posizionaGalleggiante(QWidget* pulsante, const QWidget* pagina) {
    if (pulsante == nullptr) return;
    const QSize misura = pulsante->sizeHint();
    pulsante->setGeometry(pagina->width() - misura.width() - 16,
                          pagina->height() - misura.height() - 16, misura.width(),
                          misura.height());
    pulsante->raise();
}

void togliForma(QVBoxLayout* colonna, QWidget* corpo, QWidget* galleggiante) {
    if (corpo != nullptr) {
        colonna->removeWidget(corpo);
        corpo->hide();
        corpo->deleteLater();
    }
    if (galleggiante != nullptr) {
        galleggiante->hide();
        galleggiante->deleteLater();
    }
}

QStackedLayout* pilaConAttesa(QWidget* principale) {
    principale->setObjectName(QStringLiteral("area_principale"));
    auto* pila = new QStackedLayout(principale);
    auto* attesa = new QWidget;
    auto* centro = new QVBoxLayout(attesa);
    centro->addWidget(new Progresso, 0, Qt::AlignCenter);
    pila->addWidget(attesa);
    return pila;
}

}  // namespace tavolex::ui
