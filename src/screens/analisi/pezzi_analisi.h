#pragma once

#include <QList>
#include <QString>
#include <QWidget>
#include <utility>

#include "data/analisi_repo.h"
#include "screens/analisi/geometria_barre.h"

class QLabel;
class QScrollArea;
class QVBoxLayout;

// The cards of the analysis dashboard. Each emission sets new values on the
// cards already shown; none is built again for new figures.
namespace tavolex::ui::analisi_screen {

// A key figure: the label in grey, the value large with figures of even
// width (made smaller until it fits the card), the note in grey on one line.
class Kpi : public QWidget {
    Q_OBJECT

public:
    explicit Kpi(const QString& etichetta, QWidget* parent = nullptr);
    void imposta(const QString& valore, const QString& nota);

    QString etichetta() const;
    QString valore() const { return _valore; }
    QString nota() const;
    // The value's pixel size after fitting it to the width.
    int dimensioneValore() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void _adatta();

    QLabel* _etichetta;
    QWidget* _cifra;
    QLabel* _nota;
    QString _valore;
    int _dimensione = 30;
};

// The four key figures of a period, in order.
struct TestiKpi {
    QString etichetta;
    QString valore;
    QString nota;
    bool operator==(const TestiKpi&) const = default;
};
QList<TestiKpi> testiKpi(const Analisi& a);

// The chart card's title for a period.
QString titoloGrafico(Periodo periodo);

// A white rounded card: the title in bold and the content under it, taking
// the rest of its height (scrolling inside when it does not fit), or, when
// `naturale`, as high as its content.
class Scheda : public QWidget {
    Q_OBJECT

public:
    Scheda(const QString& titolo, QWidget* contenuto, QWidget* parent = nullptr);
    void setTitolo(const QString& titolo);
    QString titolo() const;
    void setNaturale(bool naturale);
    QWidget* contenuto() const { return _contenuto; }
    // Fits its height to the content again (when natural).
    void adatta();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QLabel* _titolo;
    QScrollArea* _area;
    QWidget* _contenuto;
    bool _naturale = false;
};

// The bar chart of the trend, painted in one widget; each bar's tooltip reads
// "label · amount €".
class Barre : public QWidget {
    Q_OBJECT

public:
    explicit Barre(QWidget* parent = nullptr);
    void imposta(const QList<std::pair<QString, qint64>>& punti);
    const QList<std::pair<QString, qint64>>& punti() const { return _punti; }
    GeometriaBarre geometria() const;
    // The bar under a point of the widget, or -1.
    int barraIn(QPointF punto) const;
    QString suggerimento(int barra) const;

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // Where the slot row's top lies.
    double _cima(const GeometriaBarre& g) const;

    QList<std::pair<QString, qint64>> _punti;
    QLabel* _vuoto;
};

// Takings by payment method: name and amount, and a bar of the amount
// against the largest; then the cover charges when there are some.
class Pagamenti : public QWidget {
    Q_OBJECT

public:
    explicit Pagamenti(QWidget* parent = nullptr);
    void imposta(const Analisi& a);

private:
    QVBoxLayout* _righe;
    QLabel* _vuoto;
    QLabel* _coperti;
    QList<std::pair<QString, qint64>> _mostrati;
};

// The bar's filled part, amount / largest, within 0 … 1 (0 when the largest
// is not above 0).
double quotaPagamento(qint64 cent, qint64 massimo);

// The five best sellers: description, quantity, amount, one line each.
class PiuVenduti : public QWidget {
    Q_OBJECT

public:
    explicit PiuVenduti(QWidget* parent = nullptr);
    void imposta(const Analisi& a);

private:
    QVBoxLayout* _righe;
    QLabel* _vuoto;
    QList<std::tuple<QString, double, qint64>> _mostrati;
};

}  // namespace tavolex::ui::analisi_screen
