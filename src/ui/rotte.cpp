#include "ui/rotte.h"

#include <array>

namespace tavolex::ui {

namespace {

struct Nomi {
    Sezione sezione;
    const char* nome;
    const char* breve;
};

// The one table of the sections' names, in the order of the navigation.
constexpr std::array<Nomi, 5> kNomi{{
    {Sezione::sala, "Sala", "Sala"},
    {Sezione::listino, "Listino", "Listino"},
    {Sezione::cantina, "Cantina", "Cantina"},
    {Sezione::analisi, "Analisi", "Analisi"},
    {Sezione::documenti, "Documenti", "Docum."},
}};

const Nomi& nomi(Sezione sezione) {
    for (const Nomi& n : kNomi) {
        if (n.sezione == sezione) return n;
    }
    return kNomi.front();
}

}  // namespace

QString nomeSezione(Sezione sezione) {
    return QString::fromUtf8(nomi(sezione).nome);
}

QString nomeBreveSezione(Sezione sezione) {
    return QString::fromUtf8(nomi(sezione).breve);
}

}  // namespace tavolex::ui
