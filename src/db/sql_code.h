#pragma once

#include <QString>
#include <cstddef>

namespace tavolex {

// A stored code fixed when the program is compiled ("APERTA"). Unlike every
// other value, the typed layer may write it into the SQL text as a quoted
// literal, so the planner sees it and can use a partial index whose WHERE
// names it. It can only be made from a string literal (or another constant
// array): the constructor runs at compile time and reads every character,
// so text known only at run time cannot become a code.
// Thread-safety: a compile-time constant.
class SqlCode {
public:
    template <std::size_t N>
    consteval SqlCode(const char (&text)[N]) : _text(text) {
        for (std::size_t i = 0; i + 1 < N; ++i)
            if (text[i] == '\0' || static_cast<unsigned char>(text[i]) > 0x7e)
                throw "a code is plain ASCII text";
        if (text[N - 1] != '\0') throw "a code is a string literal";
    }

    constexpr const char* text() const { return _text; }
    QString toString() const { return QString::fromLatin1(_text); }
    // 'text', with each quote doubled.
    QString sqlLiteral() const;

private:
    const char* _text;
};

}  // namespace tavolex
