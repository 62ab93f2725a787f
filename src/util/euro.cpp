#include "util/euro.h"

#include <QDate>
#include <QTime>
#include <algorithm>
#include <cmath>

#include "util/clock.h"

namespace tavolex {

namespace {

// 2^63: doubles in [-2^63, 2^63) convert to qint64 without overflow.
constexpr double int64Bound = 9223372036854775808.0;

bool fitsInt64(double value) {
    return value >= -int64Bound && value < int64Bound;
}

constexpr char16_t euroSign = 0x20AC;

bool isAsciiDigit(QChar c) {
    return c.unicode() >= u'0' && c.unicode() <= u'9';
}

// Digits of a non-negative whole double.
QString wholeDigits(double value) {
    if (value < int64Bound) return QString::number(static_cast<qint64>(value));
    return QString::number(value, 'f', 0);
}

QString twoDigits(int value) {
    return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0'));
}

bool soloCifre(QStringView testo) {
    return std::all_of(testo.begin(), testo.end(), isAsciiDigit);
}

// A typed amount in cents, or none when the text is not an amount. A
// magnitude above the printers' limit comes back as the limit plus one,
// with its sign, so that nothing overflows.
std::optional<qint64> importoLetto(const QString& testo) {
    QString t;
    const QString trimmed = testo.trimmed();
    t.reserve(trimmed.size());
    for (const QChar c : trimmed) {
        // Any space character (also the no-break ones) may serve as a thousands mark.
        if (c == euroSign || c.category() == QChar::Separator_Space) continue;
        t += c;
    }
    bool negativo = false;
    if (t.startsWith(u'-') || t.startsWith(u'+')) {
        negativo = t.front() == u'-';
        t.remove(0, 1);
    }
    // Two marks side by side are a slip, not a number.
    if (t.contains(QStringLiteral("..")) || t.contains(QStringLiteral(".,"))) return std::nullopt;

    QString intera;
    QString decimali;
    const qsizetype virgola = t.indexOf(u',');
    const qsizetype punto = t.indexOf(u'.');
    const qsizetype dopoPunto = t.size() - punto - 1;
    if (virgola >= 0) {
        intera = t.left(virgola);
        decimali = t.mid(virgola + 1);
    } else if (punto >= 0 && t.lastIndexOf(u'.') == punto && dopoPunto >= 1 && dopoPunto <= 2) {
        intera = t.left(punto);
        decimali = t.mid(punto + 1);
    } else {
        intera = t;
    }
    intera.remove(u'.');  // thousands marks
    if (intera.isEmpty() && decimali.isEmpty()) return std::nullopt;
    if (!soloCifre(intera) || !soloCifre(decimali)) return std::nullopt;

    qsizetype zeri = 0;
    while (zeri < intera.size() && intera[zeri] == u'0') ++zeri;
    const QStringView cifre = QStringView(intera).mid(zeri);
    const qint64 oltre = kImportoMassimoCent + 1;
    // Eight whole digits are already above the limit: no need to read more.
    if (cifre.size() > 8) return negativo ? -oltre : oltre;
    qint64 cent = 0;
    for (const QChar c : cifre) cent = cent * 10 + (c.unicode() - u'0');
    const auto cifra = [&decimali](qsizetype i) {
        return i < decimali.size() ? decimali[i].unicode() - u'0' : 0;
    };
    cent = cent * 100 + cifra(0) * 10 + cifra(1);
    // Half away from zero: the third decimal decides, in the magnitude.
    if (cifra(2) >= 5) ++cent;
    cent = std::min(cent, oltre);
    return negativo ? -cent : cent;
}

}  // namespace

QString euro(qint64 cent) {
    // Exact integer arithmetic: no double rounding, whatever the amount.
    const bool negative = cent < 0;
    const quint64 magnitude =
        negative ? quint64(0) - static_cast<quint64>(cent) : static_cast<quint64>(cent);
    const QString digits = QString::number(magnitude / 100);
    const int fraction = static_cast<int>(magnitude % 100);

    QString text;
    text.reserve(digits.size() + digits.size() / 3 + 4);
    if (negative) text += u'-';
    qsizetype head = digits.size() % 3;
    if (head == 0) head = 3;
    text += digits.left(head);
    for (qsizetype i = head; i < digits.size(); i += 3) {
        text += u'.';
        text += digits.mid(i, 3);
    }
    text += u',';
    text += QChar(u'0' + fraction / 10);
    text += QChar(u'0' + fraction % 10);
    return text;
}

QString qta(double quantita) {
    if (!std::isfinite(quantita)) return {};
    const double hundredths = std::round(quantita * 100.0);  // half away from zero
    if (!std::isfinite(hundredths)) return {};
    if (hundredths == 0) return QStringLiteral("0");  // also keeps "-0" away

    const QString digits = wholeDigits(std::fabs(hundredths));
    const QString sign = hundredths < 0 ? QStringLiteral("-") : QString();
    const QString whole = digits.size() > 2 ? digits.left(digits.size() - 2) : QStringLiteral("0");
    QString fraction = digits.right(2).rightJustified(2, u'0');
    if (fraction == QLatin1String("00")) return sign + whole;
    if (fraction.endsWith(u'0')) fraction.chop(1);
    return sign + whole + u',' + fraction;
}

QString importoTroppoAlto() {
    return QStringLiteral("Importo troppo alto: al massimo ") + euro(kImportoMassimoCent) +
           QStringLiteral(" \u20AC.");
}

std::optional<qint64> centDa(const QString& testo) {
    const std::optional<qint64> cent = importoLetto(testo);
    if (!cent || *cent > kImportoMassimoCent || *cent < -kImportoMassimoCent) return std::nullopt;
    return cent;
}

bool oltreIlMassimo(const QString& testo) {
    const std::optional<qint64> cent = importoLetto(testo);
    return cent && *cent > kImportoMassimoCent;
}

QString rifiutoImporto(const QString& testo, const QString& nonValido) {
    return oltreIlMassimo(testo) ? importoTroppoAlto() : nonValido;
}

QString oraDa(const std::optional<QString>& timestamp) {
    if (!timestamp || timestamp->size() < 16) return {};
    return timestamp->mid(11, 5);
}

QString adessoIso(const QDateTime& ora) {
    // The value's own fields: a wall time in a daylight-saving gap still has them.
    const QDate date = ora.date();
    const QTime time = ora.time();
    if (!date.isValid() || !time.isValid()) return {};

    const int year = date.year();
    QString yearText;
    if (year >= 0 && year <= 9999) {
        yearText = QStringLiteral("%1").arg(year, 4, 10, QLatin1Char('0'));
    } else {
        yearText = (year < 0 ? QStringLiteral("-") : QStringLiteral("+")) +
                   QStringLiteral("%1").arg(std::abs(year), 6, 10, QLatin1Char('0'));
    }
    const QString full = yearText + u'-' + twoDigits(date.month()) + u'-' + twoDigits(date.day()) +
                         u'T' + twoDigits(time.hour()) + u':' + twoDigits(time.minute()) + u':' +
                         twoDigits(time.second()) + u'.' +
                         QStringLiteral("%1").arg(time.msec(), 3, 10, QLatin1Char('0'));
    return full.left(19);
}

QString adessoIso(const Clock& clock) {
    return adessoIso(clock.now());
}

qint64 importoRiga(qint64 prezzoCent, double quantita) {
    const double amount = std::round(quantita * static_cast<double>(prezzoCent));
    if (!fitsInt64(amount)) return 0;  // NaN fails the range test too
    return static_cast<qint64>(amount);
}

QString formatoData(const QDateTime& data) {
    const QDate date = data.date();
    if (!date.isValid()) return {};
    return twoDigits(date.day()) + u'/' + twoDigits(date.month()) + u'/' +
           QString::number(date.year());
}

}  // namespace tavolex
