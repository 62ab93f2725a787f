#include "util/euro.h"

#include <QDate>
#include <QTime>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <system_error>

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

// Checks "[sign] digits [. digits] [e|E [sign] digits]" in ASCII (at least one
// digit before or after the point) and rewrites it in a form that
// std::from_chars reads: no "+", no bare leading or trailing point.
std::optional<QByteArray> canonicalNumber(const QString& text) {
    const qsizetype n = text.size();
    qsizetype i = 0;
    QByteArray out;
    if (i < n && (text[i] == u'+' || text[i] == u'-')) {
        if (text[i] == u'-') out += '-';
        ++i;
    }
    QByteArray whole;
    while (i < n && isAsciiDigit(text[i])) whole += static_cast<char>(text[i++].unicode());
    QByteArray fraction;
    if (i < n && text[i] == u'.') {
        ++i;
        while (i < n && isAsciiDigit(text[i])) fraction += static_cast<char>(text[i++].unicode());
    }
    if (whole.isEmpty() && fraction.isEmpty()) return std::nullopt;
    out += whole.isEmpty() ? QByteArray("0") : whole;
    out += '.';
    out += fraction.isEmpty() ? QByteArray("0") : fraction;
    if (i < n && (text[i] == u'e' || text[i] == u'E')) {
        ++i;
        out += 'e';
        if (i < n && (text[i] == u'+' || text[i] == u'-')) {
            if (text[i] == u'-') out += '-';
            ++i;
        }
        QByteArray exponent;
        while (i < n && isAsciiDigit(text[i])) exponent += static_cast<char>(text[i++].unicode());
        if (exponent.isEmpty()) return std::nullopt;
        out += exponent;
    }
    if (i != n) return std::nullopt;
    return out;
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

std::optional<qint64> centDa(const QString& testo) {
    QString text;
    const QString trimmed = testo.trimmed();
    text.reserve(trimmed.size());
    for (const QChar c : trimmed) {
        // Any space character (also the no-break ones) may serve as a thousands mark.
        if (c == euroSign || c.category() == QChar::Separator_Space) continue;
        text += c;
    }
    if (text.contains(u',')) {
        text.remove(u'.');
        text.replace(u',', u'.');
    }

    const std::optional<QByteArray> number = canonicalNumber(text);
    if (!number) return std::nullopt;
    double value = 0;
    const char* begin = number->constData();
    const char* end = begin + number->size();
    const auto [stop, error] = std::from_chars(begin, end, value, std::chars_format::general);
    if (error != std::errc() || stop != end || !std::isfinite(value)) return std::nullopt;

    // The x100 is done on the double, as the amount was typed.
    const double cents = std::round(value * 100.0);
    if (!fitsInt64(cents)) return std::nullopt;
    return static_cast<qint64>(cents);
}

std::optional<qint64> centDecimale(const QString& testo) {
    QString t = testo.trimmed();
    t.replace(u',', u'.');
    bool negativo = false;
    if (t.startsWith(u'-') || t.startsWith(u'+')) {
        negativo = t.front() == u'-';
        t.remove(0, 1);
    }
    const qsizetype punto = t.indexOf(u'.');
    if (punto >= 0 && t.indexOf(u'.', punto + 1) >= 0) return std::nullopt;
    const QString intera = punto >= 0 ? t.left(punto) : t;
    const QString decimali = punto >= 0 ? t.mid(punto + 1) : QString();
    if (intera.isEmpty() && decimali.isEmpty()) return std::nullopt;
    const auto soloCifre = [](const QString& parte) {
        return std::all_of(parte.begin(), parte.end(),
                           [](QChar c) { return c >= u'0' && c <= u'9'; });
    };
    if (!soloCifre(intera) || !soloCifre(decimali) || intera.size() > 13) return std::nullopt;

    qint64 cent = 0;
    for (const QChar c : intera) cent = cent * 10 + (c.unicode() - u'0');
    const auto cifra = [&decimali](qsizetype i) {
        return i < decimali.size() ? decimali[i].unicode() - u'0' : 0;
    };
    cent = cent * 100 + cifra(0) * 10 + cifra(1);
    // Half away from zero: the third decimal decides, in the magnitude.
    if (cifra(2) >= 5) ++cent;
    return negativo ? -cent : cent;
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
