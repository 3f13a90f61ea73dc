/*
 * Decides whether a byte array holds exactly one JSON value, by recursive descent and without
 * building a result. The readers share one cursor, m_at: each moves it past what it accepts and
 * returns false at the first mismatch. Nothing backtracks, so a false may leave the cursor inside
 * a token and has to end the whole check.
 */
#include "BelvaneCore/json/JsonSyntax.h"

#include <string_view>

namespace belvane::json {

namespace {

// Deeper nesting than this is refused rather than recursed into.
constexpr int kMaximumDepth = 512;

class SyntaxCheck {
public:
    explicit SyntaxCheck(const QByteArray& text) : m_text(text.constData(), static_cast<std::size_t>(text.size())) {}

    bool wholeText()
    {
        skipBlanks();
        if (!value(0))
            return false;
        skipBlanks();
        return m_at == m_text.size();
    }

private:
    bool atEnd() const { return m_at >= m_text.size(); }
    char peek() const { return atEnd() ? '\0' : m_text[m_at]; }
    bool take(char c)
    {
        // peek() gives '\0' both at the end and for a real zero byte, so the end is tested
        // separately.
        if (peek() != c || atEnd())
            return false;
        ++m_at;
        return true;
    }
    static bool isDigit(char c) { return c >= '0' && c <= '9'; }
    static bool isHex(char c) { return isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

    void skipBlanks()
    {
        while (!atEnd() && (peek() == ' ' || peek() == '\t' || peek() == '\n' || peek() == '\r'))
            ++m_at;
    }

    bool word(std::string_view w)
    {
        // substr() shortens near the end, so a cut-off word such as "tru" simply compares unequal.
        if (m_text.substr(m_at, w.size()) != w)
            return false;
        m_at += w.size();
        return true;
    }

    bool digits()
    {
        if (!isDigit(peek()))
            return false;
        while (isDigit(peek()))
            ++m_at;
        return true;
    }

    bool number()
    {
        take('-');
        // A leading zero stands alone: in "01" the 1 stays unread and the caller fails on it.
        if (!take('0') && !digits())
            return false;
        if (take('.') && !digits())
            return false;
        if (take('e') || take('E')) {
            if (!take('+'))
                take('-');
            return digits();
        }
        return true;
    }

    bool escape()
    {
        const char c = peek();
        // At the end of the text this steps one past it; c is then '\0', which is refused below.
        ++m_at;
        if (c == 'u') {
            for (int i = 0; i < 4; ++i, ++m_at) {
                if (!isHex(peek()))
                    return false;
            }
            return true;
        }
        return std::string_view("\"\\/bfnrt").find(c) != std::string_view::npos && c != '\0';
    }

    bool string()
    {
        if (!take('"'))
            return false;
        while (!atEnd()) {
            // Unsigned, because bytes from 0x80 up would be negative in a signed char and fail the
            // control character test.
            const auto c = static_cast<unsigned char>(m_text[m_at++]);
            if (c == '"')
                return true;
            if (c < 0x20)
                return false;
            if (c == '\\' && !escape())
                return false;
        }
        return false;
    }

    // The members or elements between the brackets, each read by `item`.
    template<typename Item>
    bool sequence(char close, Item item)
    {
        skipBlanks();
        // Only here may the closing bracket replace an item; after a comma one is required, so
        // "[1,]" fails.
        if (take(close))
            return true;
        for (;;) {
            skipBlanks();
            if (!item())
                return false;
            skipBlanks();
            if (take(close))
                return true;
            if (!take(','))
                return false;
        }
    }

    bool value(int depth)
    {
        // The outermost value has depth 0, so 513 nested arrays pass if the innermost is empty; a
        // value inside that one is refused.
        if (depth > kMaximumDepth)
            return false;
        switch (peek()) {
        case '{':
            ++m_at;
            return sequence('}', [this, depth] {
                if (!string())
                    return false;
                skipBlanks();
                if (!take(':'))
                    return false;
                skipBlanks();
                return value(depth + 1);
            });
        case '[':
            ++m_at;
            return sequence(']', [this, depth] { return value(depth + 1); });
        case '"': return string();
        case 't': return word("true");
        case 'f': return word("false");
        case 'n': return word("null");
        // Also reached at the end of the text, where number() finds no digit, so empty input is
        // refused.
        default: return number();
        }
    }

    std::string_view m_text;
    std::size_t m_at = 0;
};

} // namespace

bool isStrictJson(const QByteArray& text)
{
    return SyntaxCheck(text).wholeText();
}

} // namespace belvane::json
