/*
 * Describes table and view columns and writes their SQL text. tableColumn passes the constraint to
 * parseConstraint, which walks the flat token list from topLevelTokens, and derives nullability,
 * the insert requirement and the default from the resulting flags. This is a light reading of the
 * text, not a validity check: words it does not know are passed over, and the constraint itself
 * goes unchanged into definitionSql.
 */
#include "db/column_def.h"

#include <QStringList>

namespace tavolex {

QString sqlTypeName(SqlType type) {
    switch (type) {
        case SqlType::Integer:
            return QStringLiteral("INTEGER");
        case SqlType::Text:
            return QStringLiteral("TEXT");
        case SqlType::Real:
            return QStringLiteral("REAL");
    }
    // Reached only by a value outside the enum. With no default label in the switch, compilers can
    // warn when a new enumerator is not handled.
    return {};
}

QString quoteIdentifier(const QString& name) {
    QString escaped = name;
    // Inner quotes are doubled before the outer ones are added: a"b becomes "a""b".
    escaped.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + escaped + QLatin1Char('"');
}

namespace {

// Splits a constraint text into top-level tokens: words, quoted texts,
// parenthesised groups (kept whole) and single other characters.
QStringList topLevelTokens(const QString& text) {
    QStringList tokens;
    int i = 0;
    const int n = static_cast<int>(text.size());
    while (i < n) {
        const QChar c = text.at(i);
        if (c.isSpace()) {
            ++i;
        } else if (c == QLatin1Char('(')) {
            int depth = 0;
            int j = i;
            QChar quote;
            // Quotes are tracked so that a parenthesis inside a literal does not change depth: (a
            // <> ')') is one token. A doubled quote closes the literal and reopens it at once,
            // which gives the same result.
            for (; j < n; ++j) {
                const QChar d = text.at(j);
                if (!quote.isNull()) {
                    if (d == quote) quote = QChar();
                } else if (d == QLatin1Char('\'') || d == QLatin1Char('"')) {
                    quote = d;
                } else if (d == QLatin1Char('(')) {
                    ++depth;
                } else if (d == QLatin1Char(')') && --depth == 0) {
                    break;
                }
            }
            // If the closing parenthesis is missing, j equals n and mid returns the rest of the
            // text; i then passes n and the loop ends.
            tokens << text.mid(i, j - i + 1);
            i = j + 1;
        } else if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            int j = i + 1;
            while (j < n) {
                if (text.at(j) == c) {
                    // A doubled quote stays inside the literal.
                    if (j + 1 < n && text.at(j + 1) == c) {
                        j += 2;
                        continue;
                    }
                    break;
                }
                ++j;
            }
            // The quotes stay in the token, so a quoted 'NULL' never matches a keyword and a text
            // default remains an SQL literal.
            tokens << text.mid(i, j - i + 1);
            i = j + 1;
        } else if (c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('.')) {
            // The dot belongs to a word so that 1.5 stays one token.
            int j = i;
            while (j < n && (text.at(j).isLetterOrNumber() || text.at(j) == QLatin1Char('_') ||
                             text.at(j) == QLatin1Char('.')))
                ++j;
            tokens << text.mid(i, j - i);
            i = j;
        } else {
            tokens << QString(c);
            ++i;
        }
    }
    return tokens;
}

bool isWord(const QString& token, const char* word) {
    return token.compare(QLatin1String(word), Qt::CaseInsensitive) == 0;
}

}  // namespace

ConstraintFlags parseConstraint(const QString& constraint) {
    ConstraintFlags flags;
    const QStringList tokens = topLevelTokens(constraint);
    for (int i = 0; i < tokens.size(); ++i) {
        const QString& t = tokens.at(i);
        const bool hasNext = i + 1 < tokens.size();
        if (isWord(t, "NOT") && hasNext && isWord(tokens.at(i + 1), "NULL")) {
            flags.notNull = true;
            ++i;
        } else if (isWord(t, "PRIMARY") && hasNext && isWord(tokens.at(i + 1), "KEY")) {
            flags.primaryKey = true;
            ++i;
        } else if (isWord(t, "DEFAULT") && hasNext) {
            // DEFAULT -1 arrives as the tokens DEFAULT, - and 1 and yields "-1"; DEFAULT (a + b)
            // yields the whole group with its parentheses.
            QString value = tokens.at(++i);
            // A signed number is two tokens.
            if ((value == QLatin1String("-") || value == QLatin1String("+")) &&
                i + 1 < tokens.size())
                value += tokens.at(++i);
            flags.defaultSql = value;
        }
    }
    return flags;
}

ColumnDef ColumnDef::tableColumn(const QString& name, const QString& tableName,
                                 const QString& field, SqlType type, const QString& constraint) {
    const ConstraintFlags flags = parseConstraint(constraint);
    ColumnDef c;
    c._name = name;
    c._tableName = tableName;
    c._field = field;
    c._type = type;
    c._constraint = constraint;
    // An INTEGER PRIMARY KEY is SQLite's row number and never NULL; a
    // primary key of another type may hold NULL unless it says NOT NULL.
    c._nullable = !flags.notNull && !(flags.primaryKey && type == SqlType::Integer);
    // NOT NULL alone makes the column required; NOT NULL DEFAULT 0 does not, since SQLite fills in
    // the 0 when an insert leaves the column out.
    c._required = flags.notNull && !flags.defaultSql && !flags.primaryKey;
    c._default = flags.defaultSql;
    return c;
}

ColumnDef ColumnDef::viewColumn(const QString& name, const QString& viewName, const QString& field,
                                SqlType type, bool nullable) {
    ColumnDef c;
    c._name = name;
    c._tableName = viewName;
    c._field = field;
    c._type = type;
    c._nullable = nullable;
    return c;
}

QString ColumnDef::definitionSql() const {
    QString sql = quoteIdentifier(_name) + QLatin1Char(' ') + sqlTypeName(_type);
    if (!_constraint.isEmpty()) sql += QLatin1Char(' ') + _constraint;
    return sql;
}

QString ColumnDef::qualifiedName() const {
    return quoteIdentifier(_tableName) + QLatin1Char('.') + quoteIdentifier(_name);
}

}  // namespace tavolex
