/*
 * Turns text and layout requests into the bytes of one ESC/POS ticket. Text goes through
 * normalizza, which leaves only characters that have a code page 437 byte, and then through
 * codifica, which maps each of them to that byte. Foglio appends these bytes and the printer
 * commands to one buffer in call order, so a mode such as bold or centring holds until a later
 * call changes it. The buffer starts with a reset and fine() ends it with the cut and gives it
 * away. No command here selects a code page, so the printer must use 437 after a reset.
 */
#include "stampa/foglio.h"

#include <QHash>
#include <QStringBuilder>
#include <algorithm>

namespace tavolex {

namespace escpos {
QByteArray inizializza() {
    return QByteArray("\x1b\x40", 2);
}
QByteArray allinea(bool centro) {
    return QByteArray("\x1b\x61", 2) + char(centro ? 1 : 0);
}
QByteArray carattereB(bool b) {
    return QByteArray("\x1b\x4d", 2) + char(b ? 1 : 0);
}
// The high four bits widen the character and the low four heighten it: 17 (0x11) doubles both, 1
// doubles the height alone, 0 is normal size.
QByteArray misura(int n) {
    return QByteArray("\x1d\x21", 2) + char(n);
}
QByteArray grassetto(bool on) {
    return QByteArray("\x1b\x45", 2) + char(on ? 1 : 0);
}
QByteArray avanza() {
    return QByteArray("\x1b\x4a\x28", 3);
}
// The explicit length is needed because the last byte is zero: without it the array would stop
// before that byte and the cut command would lack its argument.
QByteArray fine() {
    return QByteArray("\x1b\x64\x04\x1d\x56\x42\x00", 7);
}
}  // namespace escpos

namespace {

// Code page 437 bytes of the Latin-1 characters it holds; "¬" is left out on
// purpose and prints as "?".
const QHash<char32_t, char>& tabella437() {
    // Built once at first use; the language makes that initialisation thread-safe, which matters
    // because sheets may be encoded on a worker thread.
    static const QHash<char32_t, char> t = [] {
        const std::pair<char32_t, unsigned char> voci[] = {
            {0xC7, 128}, {0xFC, 129}, {0xE9, 130}, {0xE2, 131}, {0xE4, 132}, {0xE0, 133},
            {0xE5, 134}, {0xE7, 135}, {0xEA, 136}, {0xEB, 137}, {0xE8, 138}, {0xEF, 139},
            {0xEE, 140}, {0xEC, 141}, {0xC4, 142}, {0xC5, 143}, {0xC9, 144}, {0xE6, 145},
            {0xC6, 146}, {0xF4, 147}, {0xF6, 148}, {0xF2, 149}, {0xFB, 150}, {0xF9, 151},
            {0xFF, 152}, {0xD6, 153}, {0xDC, 154}, {0xA2, 155}, {0xA3, 156}, {0xA5, 157},
            {0xE1, 160}, {0xED, 161}, {0xF3, 162}, {0xFA, 163}, {0xF1, 164}, {0xD1, 165},
            {0xAA, 166}, {0xBA, 167}, {0xBF, 168}, {0xBD, 171}, {0xBC, 172}, {0xA1, 173},
            {0xAB, 174}, {0xBB, 175}, {0xDF, 225}, {0xB5, 230}, {0xB1, 241}, {0xF7, 246},
            {0xB0, 248}, {0xB7, 250}, {0xB2, 253},
        };
        QHash<char32_t, char> h;
        // Codes above 127 may turn negative where char is signed; the bit pattern, which is all
        // the printer sees, stays the same.
        for (const auto& [cp, b] : voci) h.insert(cp, static_cast<char>(b));
        return h;
    }();
    return t;
}

const QHash<char32_t, QString>& sostituzioni() {
    static const QHash<char32_t, QString> t = {
        {0xC0, QStringLiteral("A'")},    {0xC8, QStringLiteral("E'")},
        {0xCC, QStringLiteral("I'")},    {0xD2, QStringLiteral("O'")},
        {0xD9, QStringLiteral("U'")},    {0xC1, QStringLiteral("A")},
        {0xCD, QStringLiteral("I")},     {0xD3, QStringLiteral("O")},
        {0xDA, QStringLiteral("U")},     {0xC2, QStringLiteral("A")},
        {0xCA, QStringLiteral("E")},     {0xCE, QStringLiteral("I")},
        {0xD4, QStringLiteral("O")},     {0xDB, QStringLiteral("U")},
        {0xCB, QStringLiteral("E")},     {0xCF, QStringLiteral("I")},
        {0xC3, QStringLiteral("A")},     {0xD5, QStringLiteral("O")},
        {0xE3, QStringLiteral("a")},     {0xF5, QStringLiteral("o")},
        {0xA0, QStringLiteral(" ")},     {0x20AC, QStringLiteral("EUR")},
        {0x2026, QStringLiteral("...")}, {0x2018, QStringLiteral("'")},
        {0x2019, QStringLiteral("'")},   {0x201C, QStringLiteral("\"")},
        {0x201D, QStringLiteral("\"")},  {0x2013, QStringLiteral("-")},
        {0x2014, QStringLiteral("-")},
    };
    return t;
}

}  // namespace

// Running it on its own output changes nothing, so riga can measure normalised text and still pass
// it on to testo, which normalises again.
QString normalizza(const QString& testo) {
    QString out;
    out.reserve(testo.size());
    for (qsizetype i = 0; i < testo.size(); ++i) {
        const QChar c = testo.at(i);
        char32_t cp = c.unicode();
        // Joining the pair makes an emoji print one "?" instead of two. A lone surrogate falls
        // through and also becomes "?".
        if (c.isHighSurrogate() && i + 1 < testo.size() && testo.at(i + 1).isLowSurrogate()) {
            cp = QChar::surrogateToUcs4(c, testo.at(i + 1));
            ++i;
        }
        if (cp <= 127 || tabella437().contains(cp)) {
            // The narrowing loses nothing: every key of the 437 table is below 0x100.
            out += QChar(static_cast<char16_t>(cp));
        } else {
            out += sostituzioni().value(cp, QStringLiteral("?"));
        }
    }
    return out;
}

QByteArray codifica(const QString& testo) {
    const QString n = normalizza(testo);
    QByteArray out;
    out.reserve(n.size());
    for (const QChar c : n) {
        const char16_t u = c.unicode();
        // Gives one byte per normalised character, so text length equals printed columns at normal
        // width. Control characters such as the line feed pass unchanged.
        out += u <= 127 ? static_cast<char>(u) : tabella437().value(u, '?');
    }
    return out;
}

Foglio::Foglio(int larghezza) : _larghezza(larghezza), _byte(escpos::inizializza()) {}

void Foglio::testo(const QString& testo) {
    _byte += codifica(testo);
}

void Foglio::centro(bool on) {
    _byte += escpos::allinea(on);
}

void Foglio::grassetto(bool on) {
    _byte += escpos::grassetto(on);
}

void Foglio::misura(int n) {
    _byte += escpos::misura(n);
}

// The size and weight are put back at the end, so the text that follows prints normally.
void Foglio::titolo(const QString& testo) {
    grassetto(true);
    misura(17);
    this->testo(testo % u'\n');
    misura(0);
    grassetto(false);
}

void Foglio::linea() {
    testo(QString(std::max(_larghezza, 0), u'-') % u'\n');
}

// The right text is never cut; the left one gives way. With width 20 and "5,00" on the right, w is
// 16: a left text over 15 characters keeps 12 plus "...", and 15 + 1 space + 4 fills the 20
// columns.
void Foglio::riga(const QString& sinistra, const QString& destra, std::optional<int> larghezza) {
    // Widths count printed characters, so both sides are measured normalised.
    QString sx = normalizza(sinistra);
    const QString dx = normalizza(destra);
    const int w = larghezza.value_or(_larghezza) - static_cast<int>(dx.size());
    if (sx.size() > w - 1) sx = sx.left(std::max(w - 4, 0)) % u"...";
    testo(sx.leftJustified(std::max(w - 1, 0), u' ') % u' ' % dx % u'\n');
}

void Foglio::totale(const QString& sinistra, const QString& destra) {
    grassetto(true);
    misura(17);
    // Double-width characters take two columns each, so a 48-column sheet holds 24 of them.
    riga(sinistra, destra, _larghezza / 2);
    misura(0);
    grassetto(false);
}

// Without company data the sheet simply has no heading.
void Foglio::intestazione(const std::optional<Azienda>& azienda) {
    if (!azienda) return;
    grassetto(true);
    misura(1);
    testo(azienda->ragioneSociale % u'\n');
    misura(0);
    grassetto(false);
    const auto pieno = [](const std::optional<QString>& s) { return s && !s->trimmed().isEmpty(); };
    if (pieno(azienda->indirizzo)) testo(*azienda->indirizzo % u'\n');
    QStringList luogo;
    if (azienda->cap) luogo << *azienda->cap;
    if (azienda->citta) luogo << *azienda->citta;
    if (azienda->provincia) luogo << u'(' % *azienda->provincia % u')';
    const QString luogoTesto = luogo.join(u' ');
    // The parts present are joined by spaces, as in "00100 Roma (RM)"; a result of blanks alone
    // prints no line.
    if (!luogo.isEmpty() && !luogoTesto.trimmed().isEmpty()) testo(luogoTesto % u'\n');
    if (azienda->partitaIva) testo(u"P.IVA " % *azienda->partitaIva % u'\n');
    if (azienda->intestazioneExtra) testo(*azienda->intestazioneExtra % u'\n');
}

QByteArray Foglio::fine() {
    _byte += escpos::fine();
    // Moves the buffer out instead of copying it, so the object is finished after this call.
    return std::move(_byte);
}

QString Foglio::data(const QDateTime& quando) {
    const QDate d = quando.date();
    const QTime t = quando.time();
    // Zero-padded by hand, so the result does not depend on the system's locale.
    return QStringLiteral("%1/%2/%3 %4:%5")
        .arg(d.day(), 2, 10, QChar(u'0'))
        .arg(d.month(), 2, 10, QChar(u'0'))
        .arg(d.year())
        .arg(t.hour(), 2, 10, QChar(u'0'))
        .arg(t.minute(), 2, 10, QChar(u'0'));
}

}  // namespace tavolex
