#pragma once

#include <QFuture>
#include <QList>
#include <QPointer>
#include <QPromise>
#include <QVariant>
#include <QWidget>
#include <memory>

namespace tavolex::ui {

class BarraAvvisi;
class Sovrapposizione;

// A stack of pages with their dialogs and bottom sheets, one layer of the
// window. Every entry answers a future when it goes: its result, or an
// invalid QVariant ("no result") when it was closed from outside. The first
// page stays for as long as the navigator. Each navigator has its own snack
// bar, above its dialogs. The mouse's back button pressed anywhere on it
// reaches its topmost entry as the Back key (seguiIndietro).
// Thread-safety: UI thread only.
class Navigatore : public QWidget {
    Q_OBJECT

public:
    explicit Navigatore(QWidget* parent = nullptr);
    // Answers every entry still open with no result.
    ~Navigatore() override;

    // Shows the page above everything; the navigator owns it from now on.
    // Answered when the page is removed.
    QFuture<QVariant> push(QWidget* pagina);
    // Opens a dialog or a sheet above everything; answered when it closes.
    QFuture<QVariant> apri(Sovrapposizione* sovrapposizione);

    // Removes the topmost entry (page, dialog or sheet) answering `risultato`;
    // false when only the first page is left.
    bool pop(QVariant risultato = {});
    // Removes that entry answering `risultato`, after removing the entries
    // above it with no result; false when it is not here or is the first page.
    bool chiudi(QWidget* voce, QVariant risultato = {});
    // Removes every page, dialog and sheet above the first page, topmost
    // first, each answered with no result.
    void popToFirst();
    // Puts `nuova` in the place of the page `vecchia`: the entries above it
    // close with no result, then `vecchia` answers no result with the new
    // page already shown, so its opener's continuation sees the new page on
    // top. Answers the new page's future; when `vecchia` is not a page here
    // nothing changes, `nuova` is deleted and the answer is no result.
    QFuture<QVariant> sostituisci(QWidget* vecchia, QWidget* nuova);

    int voci() const { return static_cast<int>(_voci.size()); }
    int pagine() const;
    QWidget* inCima() const;
    QWidget* paginaInCima() const;
    bool contiene(const QWidget* voce) const;

    BarraAvvisi* avvisi() const { return _avvisi; }

    // The navigator that holds the widget, or null. For the kit's overlays
    // that must find their own layer; a screen is given its navigator with
    // its services instead.
    static Navigatore* di(const QWidget* dentro);

Q_SIGNALS:
    // The stack changed.
    void cambiato();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    struct Voce {
        QPointer<QWidget> widget;
        bool pagina = true;
        std::shared_ptr<QPromise<QVariant>> promessa;
    };

    QFuture<QVariant> aggiungi(QWidget* widget, bool pagina);
    void togliDa(qsizetype indice, const QVariant& risultato);
    // Takes the entries from `indice` up out of the stack, hidden and on
    // their way to deletion; their futures are still to answer.
    QList<Voce> stacca(qsizetype indice);
    void rispondi(const QList<Voce>& tolte, const QVariant& risultato);
    void toltoDaFuori(QObject* widget);
    void disponi();

    QList<Voce> _voci;
    BarraAvvisi* _avvisi = nullptr;
};

// False once the widget is gone or was removed from its navigator (it may
// still exist until its deferred deletion): a screen's continuation runs only
// while this holds.
bool ancoraMostrata(const QWidget* widget);

}  // namespace tavolex::ui
