#pragma once

#include <QDate>
#include <QFuture>
#include <QList>
#include <QString>
#include <QTime>
#include <QWidget>
#include <optional>

class QAbstractButton;
class QGridLayout;
class QLabel;
class QLineEdit;
class QStackedWidget;

namespace tavolex::ui {

class Navigatore;

// Italian names, written out: the locale's own abbreviations differ from
// what the screens show. Month 1 to 12; day 1 (Monday) to 7.
QString nomeMese(int mese);
QString nomeGiorno(int giorno);
// "sabato 14 marzo 2026".
QString dataPerEsteso(const QDate& data);

// Asks for a day between `primo` and `ultimo` (both included), starting at
// `iniziale` (brought into the range): a month's grid with its Italian names,
// the days outside the range not selectable, the year chosen from a list.
// Answers the day chosen with "OK"; none for "Annulla", a tap outside,
// Escape or a close from outside. An in-window dialog, never a window.
QFuture<std::optional<QDate>> scegliData(Navigatore& navigatore, const QString& titolo,
                                         const QDate& primo, const QDate& ultimo,
                                         const QDate& iniziale);

// Asks for a time of day in 24-hour form, starting at `iniziale`, under the
// caption: hours and minutes each typed or stepped with their arrows.
// Answers the time (seconds 0) with "OK"; none otherwise, as scegliData.
QFuture<std::optional<QTime>> scegliOra(Navigatore& navigatore, const QString& didascalia,
                                        const QTime& iniziale);

// The content of the date picker; public for its tests.
class SceltaData : public QWidget {
    Q_OBJECT

public:
    SceltaData(const QString& titolo, const QDate& primo, const QDate& ultimo,
               const QDate& iniziale, QWidget* parent = nullptr);

    QDate scelta() const { return _scelta; }
    // The first day of the month shown.
    QDate mese() const { return _mese; }
    bool anniMostrati() const;

    void mostraMese(const QDate& giorno);

Q_SIGNALS:
    void confermata(const QDate& data);
    void annullata();

private:
    void _ridisegna();
    void _mostraAnni();

    QDate _primo;
    QDate _ultimo;
    QDate _scelta;
    QDate _mese;
    QLabel* _intestazione;
    QAbstractButton* _meseAnno;
    QAbstractButton* _prima = nullptr;
    QAbstractButton* _dopo = nullptr;
    QStackedWidget* _pagine;
    QList<QAbstractButton*> _giorni;
    QList<QAbstractButton*> _anni;
};

// The content of the time picker; public for its tests.
class SceltaOra : public QWidget {
    Q_OBJECT

public:
    SceltaOra(const QString& didascalia, const QTime& iniziale, QWidget* parent = nullptr);

    QTime scelta() const { return QTime(_ore, _minuti); }
    QLineEdit* campoOre() const { return _campoOre; }
    QLineEdit* campoMinuti() const { return _campoMinuti; }

Q_SIGNALS:
    void confermata(const QTime& ora);
    void annullata();

private:
    void _passo(bool ore, int verso);
    void _scritto(bool ore);
    void _mostra();

    int _ore;
    int _minuti;
    QLineEdit* _campoOre;
    QLineEdit* _campoMinuti;
};

}  // namespace tavolex::ui
