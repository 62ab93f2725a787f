#include "screens/documenti/calcoli_documenti.h"

#include <algorithm>
#include <array>
#include <limits>

#include "data/codici.h"
#include "util/conteggio.h"
#include "util/euro.h"

namespace tavolex::ui::documenti {

bool _emesso(const Documento& documento) {
    return documento.statoFiscale == kStampato;
}

bool _daRiemettere(const Documento& documento) {
    return (documento.statoFiscale == kErrore || documento.statoFiscale == kDaStampare) &&
           !documentoTenuto(documento);
}

// Being kept outranks the stored fiscal state, so a kept document shows kInVerifica even where the
// record says kErrore or kDaStampare.
QString _statoVisibile(const Documento& documento) {
    return documentoTenuto(documento) ? kInVerifica : documento.statoFiscale;
}

// Returns pass this test too: riepilogo counts them and subtracts their amount. A receipt whose
// state became kAnnullato is no longer kStampato and drops out.
bool _incasso(const Documento& documento) {
    return _emesso(documento) && documento.tipo != kAnnullo;
}

QString _ora(const QString& timestamp) {
    // The time sits at positions 11 to 15, so 16 characters is the shortest stamp that holds it:
    // "2026-03-04T12:30" gives "12:30".
    if (timestamp.size() < 16) return {};
    return timestamp.mid(11, 5);
}

QString _chiave(const QDate& giorno) {
    return QStringLiteral("%1-%2-%3")
        .arg(giorno.year())
        .arg(giorno.month(), 2, 10, QLatin1Char('0'))
        .arg(giorno.day(), 2, 10, QLatin1Char('0'));
}

QString giornoSettimana(int giorno) {
    // Written out: the locale's names may differ from the screen's.
    static const std::array<QString, 7> nomi = {
        QStringLiteral("lunedì"),  QStringLiteral("martedì"), QStringLiteral("mercoledì"),
        QStringLiteral("giovedì"), QStringLiteral("venerdì"), QStringLiteral("sabato"),
        QStringLiteral("domenica")};
    // QDate::dayOfWeek is 0 for an invalid date; without this check the index below would leave
    // the array.
    if (giorno < 1 || giorno > 7) return {};
    return nomi[static_cast<std::size_t>(giorno - 1)];
}

QString etichettaGiorno(const QDate& giorno, const QDate& oggi) {
    QString testo = giorno == oggi ? QStringLiteral("Oggi, ") : QString();
    testo += giornoSettimana(giorno.dayOfWeek());
    testo += QLatin1Char(' ');
    testo += giorno.toString(QStringLiteral("dd/MM/yyyy"));
    return testo;
}

QString Riepilogo::parteGrigia() const {
    return conteggio(emessi, QStringLiteral("documento emesso"),
                     QStringLiteral("documenti emessi")) +
           QStringLiteral(" · ") + euro(sommaCent) + QStringLiteral(" €");
}

QString Riepilogo::parteRossa() const {
    if (nonEmessi < 1) return {};
    return QStringLiteral(" · ") +
           conteggio(nonEmessi, QStringLiteral("non emesso"), QStringLiteral("non emessi"));
}

QString Riepilogo::testo() const {
    return parteGrigia() + parteRossa();
}

Riepilogo riepilogo(const QList<DocumentoElenco>& elenco) {
    Riepilogo r;
    for (const DocumentoElenco& e : elenco) {
        const Documento& d = e.documento;
        // A 10,00 receipt and a 2,50 return give emessi 2 and sommaCent 1000 - 250 = 750, shown as
        // "2 documenti emessi · 7,50 €".
        if (_incasso(d)) {
            ++r.emessi;
            r.sommaCent += d.tipo == kReso ? -d.totaleCent : d.totaleCent;
        }
        if (_daRiemettere(d)) ++r.nonEmessi;
    }
    return r;
}

qint64 numeroDa(const QString& testo) {
    const QString t = testo.trimmed();
    if (t.isEmpty()) return 0;
    for (const QChar ch : t) {
        // Only ASCII digits: QChar::isDigit also takes other scripts' digits.
        if (ch < QLatin1Char('0') || ch > QLatin1Char('9')) return 0;
    }
    bool ok = false;
    // Leading zeros are accepted, so "0042" gives 42. Digits beyond the qint64 range clear ok and
    // give 0, the same answer as for unusable text.
    const qint64 n = t.toLongLong(&ok);
    return ok ? n : 0;
}

QDate dataScontrino(const Documento& documento) {
    const QString stamp = documento.rtDataOra && !documento.rtDataOra->isEmpty()
                              ? *documento.rtDataOra
                              : documento.emessoIl;
    // The date part alone: the separator before the time may be 'T' or a blank.
    return QDate::fromString(stamp.left(10), QStringLiteral("yyyy-MM-dd"));
}

std::optional<Documento> erede(const Documento& sparito, const QList<Documento>& delConto) {
    std::optional<Documento> scelto;
    for (const Documento& d : delConto) {
        if (d.id == sparito.id || d.statoFiscale == kAnnullato) continue;
        if (d.tipo != kCommerciale && d.tipo != kFattura) continue;
        // With share 1 gone and a list of share 1, share 2, share 1, the last entry wins; with
        // shares 2 and 3 only, 3 wins. Once a same-share document is held, other shares can't
        // replace it, so the result depends on the list's ascending order.
        const bool stessaQuota = d.quota == sparito.quota;
        // Newer wins within the same rank: the list is by id.
        if (!scelto || stessaQuota || scelto->quota != sparito.quota) scelto = d;
    }
    return scelto;
}

bool registratoNellErede(const std::optional<Documento>& erede, const QList<Documento>& prima) {
    if (!erede || !_emesso(*erede)) return false;
    // An heir missing from the earlier list is new, and one found there unprinted has changed
    // since: both count as just recorded. One already printed there does not.
    const auto era = std::find_if(prima.cbegin(), prima.cend(),
                                  [&](const Documento& d) { return d.id == erede->id; });
    // Recorded by what took the shown one away, not printed long before.
    return era == prima.cend() || !_emesso(*era);
}

QString testoSparito(const Documento& sparito, const std::optional<Documento>& erede,
                     const QList<Documento>& prima) {
    const auto nome = [](const Documento& d) {
        return d.tipo == kFattura ? QStringLiteral("La fattura") : QStringLiteral("Lo scontrino");
    };
    // Adds the ending that agrees with the noun: "stat" becomes "stata" for an invoice and "stato"
    // for a receipt.
    const auto genere = [](const Documento& d, const QString& radice) {
        return radice + (d.tipo == kFattura ? QLatin1Char('a') : QLatin1Char('o'));
    };
    // The recorded heir is tested first because its news replaces the discard message: "Lo
    // scontrino n. 12 è stato registrato come stampato." The number is left out when the printer's
    // one is not stored.
    if (registratoNellErede(erede, prima)) {
        QString testo = nome(*erede);
        if (erede->rtNumeroDoc)
            testo += QStringLiteral(" n. ") + QString::number(*erede->rtNumeroDoc);
        return testo + QStringLiteral(" è ") + genere(*erede, QStringLiteral("stat")) +
               QLatin1Char(' ') + genere(*erede, QStringLiteral("registrat")) +
               QStringLiteral(" come ") + genere(*erede, QStringLiteral("stampat")) +
               QLatin1Char('.');
    }
    if (documentoTenuto(sparito)) {
        return nome(sparito) + QStringLiteral(" in verifica non è ") +
               genere(sparito, QStringLiteral("uscit")) + QStringLiteral(": è ") +
               genere(sparito, QStringLiteral("stat")) + QLatin1Char(' ') +
               genere(sparito, QStringLiteral("scartat")) + QLatin1Char('.');
    }
    return nome(sparito) + QLatin1Char(' ') + genere(sparito, QStringLiteral("non emess")) +
           QStringLiteral(" è ") + genere(sparito, QStringLiteral("stat")) + QLatin1Char(' ') +
           genere(sparito, QStringLiteral("scartat")) + QLatin1Char('.');
}

}  // namespace tavolex::ui::documenti
