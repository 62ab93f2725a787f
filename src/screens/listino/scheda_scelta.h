#pragma once

#include <QFuture>
#include <QList>
#include <QSet>
#include <QWidget>
#include <optional>
#include <utility>

#include "data/listino_repo.h"

class QLabel;
class QScrollArea;
class QTreeWidget;
class QTreeWidgetItem;
class QVBoxLayout;

namespace tavolex::ui {

class CampoModulo;
class Navigatore;
class RigaInterruttore;

using ProdottiPerCategoria = QList<std::pair<Prodotto, Categoria>>;

// The choice card: the question, its numbered option rows with their
// supplements, the products that ask it and the active switch. Writes
// nothing before "Salva" or a confirmed "Elimina"; answers nothing.
class SchedaScelta : public QWidget {
    Q_OBJECT

public:
    SchedaScelta(Navigatore& navigatore, ListinoRepo& listino,
                 std::optional<SceltaCompleta> scelta, QWidget* parent = nullptr);

    static QFuture<void> apri(Navigatore& navigatore, ListinoRepo& listino,
                              const std::optional<SceltaCompleta>& scelta);

    const QSet<qint64>& prodotti() const { return _prodotti; }
    QString errore() const;

private:
    struct Opzione {
        std::optional<qint64> id;
        QWidget* riga = nullptr;
        CampoModulo* nome = nullptr;
        CampoModulo* supplemento = nullptr;
        QWidget* togli = nullptr;
    };

    void _aggiungiOpzione(std::optional<qint64> id, const QString& nome, qint64 prezzoCent);
    void _togliOpzione(QWidget* riga);
    void _aggiorna();
    void _scegliProdotti();
    void _salva();
    void _elimina();
    void _setErrore(const QString& testo);

    Navigatore& _navigatore;
    ListinoRepo& _listino;
    std::optional<SceltaCompleta> _scelta;
    QSet<qint64> _prodotti;
    bool _attiva;
    std::optional<ProdottiPerCategoria> _elenco;

    CampoModulo* _nome = nullptr;
    QVBoxLayout* _righe = nullptr;
    QList<Opzione> _opzioni;
    QLabel* _riassunto = nullptr;
    QWidget* _scegli = nullptr;
    RigaInterruttore* _rigaAttiva = nullptr;
    QLabel* _errore = nullptr;
    QScrollArea* _area = nullptr;
};

// The product picker: products grouped by category, a three-state box per
// category and one per product. Works on a copy of the set; answers it on
// "Fatto", nothing on "Annulla" or dismissal.
class SceltaProdotti : public QWidget {
    Q_OBJECT

public:
    SceltaProdotti(const ProdottiPerCategoria& elenco, QSet<qint64> scelti,
                   QWidget* parent = nullptr);

    static QFuture<std::optional<QSet<qint64>>> apri(Navigatore& navigatore,
                                                     const ProdottiPerCategoria& elenco,
                                                     const QSet<qint64>& scelti);

    const QSet<qint64>& scelti() const { return _sel; }
    QTreeWidget* albero() const { return _albero; }
    // A tap on a category's or a product's line.
    void tocca(QTreeWidgetItem* voce);

private:
    void _aggiorna();

    QSet<qint64> _sel;
    QTreeWidget* _albero = nullptr;
    QWidget* _fatto = nullptr;
};

}  // namespace tavolex::ui
