#include "ui/rotte.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "ui/navigatore.h"
#include "ui/theme.h"
#include "ui/tocco.h"

namespace tavolex::ui {

QWidget* paginaSegnaposto(const QString& nome, bool indietro) {
    auto* pagina = new QWidget;
    pagina->setObjectName(QStringLiteral("segnaposto_") + nome.toLower());
    pagina->setAutoFillBackground(true);
    auto* colonna = new QVBoxLayout(pagina);
    auto* etichetta = new QLabel(nome, pagina);
    const StileTitolo stile = titolo(Testo::titoloPagina);
    etichetta->setFont(stile.font);
    etichetta->setAlignment(Qt::AlignCenter);
    colonna->addWidget(etichetta);
    if (indietro) {
        auto* pulsante = new QPushButton(QStringLiteral("Indietro"), pagina);
        pulsante->setMinimumHeight(kBersaglioMinimo);
        colonna->addWidget(pulsante);
        QObject::connect(pulsante, &QPushButton::clicked, pagina, [pagina] {
            if (Navigatore* n = Navigatore::di(pagina)) n->chiudi(pagina);
        });
    }
    return pagina;
}

}  // namespace tavolex::ui
