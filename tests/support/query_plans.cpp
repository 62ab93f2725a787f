/*
 * Judges the query plans of the program's statements and finds the steps that read a growing table
 * whole. The recorder registers a process-wide observer on Conn that keeps each statement with its
 * plan steps. Later, letture passes each step to letturaStorica, which turns a plan's alias back
 * into a table name through tabelleDi and looks it up in tabelleStoriche. One mutex guards the
 * list and the flag, so recording and reading can happen on different threads.
 */
#include "support/query_plans.h"

#include <QRegularExpression>

#include "db/conn.h"

namespace tavolex::test {

const QSet<QString>& tabelleStoriche() {
    static const QSet<QString> tabelle = {"comande",
                                          "comanda_righe",
                                          "documenti",
                                          "documento_righe",
                                          "documento_pagamenti",
                                          "movimenti_magazzino",
                                          "rt_log",
                                          "chiusure",
                                          "clienti"};
    return tabelle;
}

QHash<QString, QString> tabelleDi(const QString& sql) {
    static const QRegularExpression re(
        QStringLiteral(R"re(\b(?:FROM|JOIN|UPDATE|INTO)\s+"?(\w+)"?(?:\s+(?:AS\s+)?"?(\w+)"?)?)re"),
        QRegularExpression::CaseInsensitiveOption);
    // The pattern's optional second word may be the next keyword rather than an alias: "FROM
    // comande WHERE" captures WHERE, which must not be stored as a name for comande.
    static const QSet<QString> paroleChiave = {"WHERE", "ON",     "LEFT",   "INNER",  "JOIN",
                                               "ORDER", "GROUP",  "LIMIT",  "SET",    "USING",
                                               "AS",    "VALUES", "SELECT", "DEFAULT"};
    QHash<QString, QString> out;
    for (auto it = re.globalMatch(sql); it.hasNext();) {
        const auto m = it.next();
        // "FROM comande AS c" gives two entries, comande and c, both leading to comande, because a
        // plan step uses the alias when there is one.
        out.insert(m.captured(1), m.captured(1));
        const QString alias = m.captured(2);
        if (!alias.isEmpty() && !paroleChiave.contains(alias.toUpper()))
            out.insert(alias, m.captured(1));
    }
    return out;
}

QString letturaStorica(const QString& sql, const QString& passo) {
    // SQLite fills an automatic index by reading its source, so this counts for any table. It
    // comes before the SCAN check because such a step can start with SEARCH.
    if (passo.contains(QLatin1String("AUTOMATIC")))
        return QStringLiteral("builds an automatic index");
    // An index on a state walks every document that ever reached that state.
    if (passo.contains(QLatin1String("ix_documenti_stato")))
        return QStringLiteral("walks the documents by state");
    static const QRegularExpression scan(QStringLiteral(R"(^SCAN (\w+))"));
    const auto m = scan.match(passo);
    if (!m.hasMatch()) return {};
    // The partial indexes of open orders hold one entry per open order (per
    // busy table for the schema's own), and that of the documents no close
    // has taken one per document of the day being served.
    for (const char* parziale :
         {"INDEX ux_comande_tavolo_aperta", "INDEX ix_comande_aperte",
          "INDEX ix_documenti_senza_chiusura"})
        if (passo.contains(QLatin1String(parziale))) return {};
    // For "SCAN c" over "FROM comande c" this yields comande; a name the text does not explain
    // stands for itself.
    const QString tabella = tabelleDi(sql).value(m.captured(1), m.captured(1));
    if (tabelleStoriche().contains(tabella)) return QStringLiteral("reads all of ") + tabella;
    return {};
}

PianiRegistrati::PianiRegistrati() {
    Conn::setPlanObserver([this](const QString& sql, const QStringList& passi) {
        std::lock_guard lock(_mutex);
        if (_attivo) _piani.append({sql, passi});
    });
}

PianiRegistrati::~PianiRegistrati() {
    // The observer holds this object's address, so it must not outlive it.
    Conn::setPlanObserver({});
}

void PianiRegistrati::ferma() {
    Conn::setPlanObserver({});
    // The flag also stops an observer call already under way that gets the mutex only after this.
    std::lock_guard lock(_mutex);
    _attivo = false;
}

QStringList PianiRegistrati::letture(const QList<Permesso>& permessi, QSet<QString>* usati) {
    std::lock_guard lock(_mutex);
    QStringList out;
    for (const Piano& p : std::as_const(_piani)) {
        for (const QString& passo : p.passi) {
            const QString perche = letturaStorica(p.sql, passo);
            if (perche.isEmpty()) continue;
            bool permesso = false;
            // The loop goes on after a match, so that `usati` receives each fragment that fits,
            // not just the first.
            for (const Permesso& ok : permessi) {
                if (!p.sql.contains(QLatin1String(ok.frammento))) continue;
                permesso = true;
                if (usati) usati->insert(QLatin1String(ok.frammento));
            }
            if (!permesso)
                out << perche + QStringLiteral(" (") + passo + QStringLiteral("): ") + p.sql;
        }
    }
    return out;
}

int PianiRegistrati::quanti(const QString& frammento) {
    std::lock_guard lock(_mutex);
    int n = 0;
    for (const Piano& p : std::as_const(_piani))
        if (p.sql.contains(frammento)) ++n;
    return n;
}

}  // namespace tavolex::test
