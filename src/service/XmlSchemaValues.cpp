/*
 * Converts numbers, booleans and transfer statuses to and from their text forms, independent of
 * the locale. Readers trim a view of the input (status names excepted), check its form strictly
 * and report failure as an absent value. The integer readers share one template, and the double
 * reader checks the grammar before std::from_chars computes the value. The functions keep no state
 * between calls; the one shared item is a constant table of status names.
 */
#include "XmlSchemaValues.h"

#include <array>
#include <charconv>
#include <cmath>
#include <limits>
#include <string>

namespace SDK::Detail {
namespace {

bool isXmlSpace(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// The white space that number parsing skips: U+0009 to U+000D and the blank.
bool isNumberSpace(char c) {
    // Accepts two characters more than isXmlSpace: U+000B and U+000C.
    return c == ' ' || (c >= '\t' && c <= '\r');
}

// Returns a part of the same characters, so the result lives only as long as the caller's text. A
// text of nothing but white space becomes empty.
std::string_view trimmed(std::string_view text, bool (*isSpace)(char)) {
    while (!text.empty() && isSpace(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isSpace(text.back()))
        text.remove_suffix(1);
    return text;
}

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// [sign] (digits [. [digits]] | . digits) [(e|E) [sign] digits], nothing else.
bool isDecimalNumber(std::string_view s) {
    size_t i = 0;
    if (i < s.size() && (s[i] == '+' || s[i] == '-'))
        ++i;
    // Counts digits on both sides of the point together, so "5." and ".5" pass while "." and a
    // lone sign fail.
    size_t digits = 0;
    while (i < s.size() && isDigit(s[i]))
        ++i, ++digits;
    if (i < s.size() && s[i] == '.') {
        ++i;
        while (i < s.size() && isDigit(s[i]))
            ++i, ++digits;
    }
    if (digits == 0)
        return false;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        ++i;
        if (i < s.size() && (s[i] == '+' || s[i] == '-'))
            ++i;
        size_t exponentDigits = 0;
        while (i < s.size() && isDigit(s[i]))
            ++i, ++exponentDigits;
        // An exponent mark needs at least one digit after it: "1e" and "1e+" fail.
        if (exponentDigits == 0)
            return false;
    }
    // Anything left over fails the text; "1.2.3" stops at the second point.
    return i == s.size();
}

template <typename Int> std::optional<Int> parseInteger(std::string_view text) {
    text = trimmed(text, isNumberSpace);
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    // Catches an empty text as well as a lone sign, which would otherwise read as 0.
    if (text.empty())
        return std::nullopt;
    // Accumulate towards the negative side, which holds the larger magnitude.
    Int value = 0;
    for (char c : text) {
        if (!isDigit(c))
            return std::nullopt;
        const Int digit = c - '0';
        // Tests for overflow before it can happen; the division truncates towards zero, which
        // gives the exact lower bound. For 32 bits with value -214748364, digit 8 gives the bound
        // -214748364 and passes, reaching -2147483648; digit 9 gives -214748363 and fails.
        if (value < (std::numeric_limits<Int>::min() + digit) / 10)
            return std::nullopt;
        value = value * 10 - digit;
    }
    if (negative)
        return value;
    // The minimum has no positive counterpart, so negating it would overflow: "-2147483648" is a
    // valid 32-bit text, "2147483648" is not.
    if (value == std::numeric_limits<Int>::min())
        return std::nullopt;
    return -value;
}

// Serves both lookup directions, so a status reads back from its own name as long as values and
// names stay distinct. A new status needs an entry here and a larger array size.
constexpr std::array<std::pair<platform::BackgroundTransferStatus, std::string_view>, 9>
    statusNames{{
        {platform::BackgroundTransferStatus::Idle, "Idle"},
        {platform::BackgroundTransferStatus::Running, "Running"},
        {platform::BackgroundTransferStatus::PausedByApplication, "PausedByApplication"},
        {platform::BackgroundTransferStatus::PausedCostedNetwork, "PausedCostedNetwork"},
        {platform::BackgroundTransferStatus::PausedNoNetwork, "PausedNoNetwork"},
        {platform::BackgroundTransferStatus::Completed, "Completed"},
        {platform::BackgroundTransferStatus::Canceled, "Canceled"},
        {platform::BackgroundTransferStatus::Error, "Error"},
        {platform::BackgroundTransferStatus::PausedSystemPolicy, "PausedSystemPolicy"},
    }};

} // namespace

std::string_view trimXmlSpace(std::string_view text) {
    return trimmed(text, isXmlSpace);
}

std::string formatSchemaDouble(double value) {
    if (std::isnan(value))
        return "NaN";
    if (std::isinf(value))
        return value > 0 ? "INF" : "-INF";
    // Negative zero compares equal to 0, so the sign bit has to tell the two apart.
    if (value == 0)
        return std::signbit(value) ? "-0" : "0";

    // Shortest round-trip digits in scientific form: "-d.ddde+XX".
    char buffer[64];
    // The longest result, such as "-1.7976931348623157e+308", has 24 characters, so the buffer
    // suffices and the error code needs no check.
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
    std::string_view scientific(buffer, static_cast<size_t>(result.ptr - buffer));
    const bool negative = scientific.front() == '-';
    if (negative)
        scientific.remove_prefix(1);
    const size_t ePos = scientific.find('e');
    std::string digits;
    // Collects the significant digits without the point: 123.45 arrives as "1.2345e+02" and leaves
    // "12345" with exponent 2.
    for (char c : scientific.substr(0, ePos))
        if (c != '.')
            digits += c;
    int exponent = 0;
    // Steps over a '+', which from_chars does not accept, but keeps a '-' as part of the number.
    std::from_chars(scientific.data() + ePos + 1 + (scientific[ePos + 1] == '+'),
                    scientific.data() + scientific.size(), exponent);

    std::string text = negative ? "-" : "";
    if (exponent >= -4 && exponent < 15) {
        if (exponent < 0) {
            text += "0.";
            // The point is followed by one zero fewer than the exponent's magnitude: 0.00012 has
            // digits "12" and exponent -4, so three zeros precede them.
            text.append(static_cast<size_t>(-exponent - 1), '0');
            text += digits;
        } else {
            const size_t integerDigits = static_cast<size_t>(exponent) + 1;
            // With too few digits the integer is filled up with zeros: 1500 has digits "15" and
            // exponent 3, so two zeros follow. Otherwise the point goes after the integer digits,
            // as in "123.45".
            if (digits.size() <= integerDigits) {
                text += digits;
                text.append(integerDigits - digits.size(), '0');
            } else {
                text += digits.substr(0, integerDigits);
                text += '.';
                text += digits.substr(integerDigits);
            }
        }
    } else {
        text += digits.front();
        if (digits.size() > 1) {
            text += '.';
            text += digits.substr(1);
        }
        text += exponent < 0 ? "E-" : "E+";
        const int magnitude = exponent < 0 ? -exponent : exponent;
        // Pads the exponent to at least two digits, so 0.00001 becomes "1E-05".
        if (magnitude < 10)
            text += '0';
        text += std::to_string(magnitude);
    }
    return text;
}

std::optional<double> parseSchemaDouble(std::string_view text) {
    text = trimXmlSpace(text);
    if (text == "INF")
        return std::numeric_limits<double>::infinity();
    if (text == "-INF")
        return -std::numeric_limits<double>::infinity();
    if (text == "NaN")
        return std::numeric_limits<double>::quiet_NaN();
    // Keeps out spellings that from_chars would take by itself, such as "inf" or "nan". Passing
    // also proves the text is not empty, which front() below relies on.
    if (!isDecimalNumber(text))
        return std::nullopt;
    // from_chars takes no leading '+'.
    if (text.front() == '+')
        text.remove_prefix(1);
    double value = 0;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    // A well-formed number can still fail here: "1e400" is out of range for a double.
    if (result.ec != std::errc() || result.ptr != text.data() + text.size())
        return std::nullopt;
    return value;
}

// The comparison is case-sensitive, so "True" is absent.
std::optional<bool> parseSchemaBool(std::string_view text) {
    text = trimXmlSpace(text);
    if (text == "true" || text == "1")
        return true;
    if (text == "false" || text == "0")
        return false;
    return std::nullopt;
}

std::optional<std::int64_t> parseInteger64(std::string_view text) {
    return parseInteger<std::int64_t>(text);
}

std::optional<std::int32_t> parseInteger32(std::string_view text) {
    return parseInteger<std::int32_t>(text);
}

std::optional<std::int32_t> parseInteger32(const QString& text) {
    // Any character outside ASCII fails the parse; a number has at most a few dozen
    // characters worth looking at, so longer texts are narrowed on the heap.
    char small[64];
    std::string large;
    char* narrow = small;
    // Up to 64 characters fit the stack buffer. `large` owns the longer copy and has to outlive
    // the parse at the end.
    if (text.size() > qsizetype(sizeof small)) {
        large.resize(static_cast<size_t>(text.size()));
        narrow = large.data();
    }
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text.at(i).unicode();
        // 'x' is neither a digit nor number space, so a no-break space or a non-ASCII digit makes
        // the parse fail instead of being dropped or misread.
        narrow[i] = c < 0x80 ? static_cast<char>(c) : 'x';
    }
    return parseInteger<std::int32_t>(std::string_view(narrow, static_cast<size_t>(text.size())));
}

// The returned view refers to a string literal and stays valid for the whole run.
std::optional<std::string_view> transferStatusName(platform::BackgroundTransferStatus status) {
    for (const auto& [value, name] : statusNames)
        if (value == status)
            return name;
    return std::nullopt;
}

// Matches the exact spelling, without trimming or case folding.
std::optional<platform::BackgroundTransferStatus> transferStatusFromName(std::string_view name) {
    for (const auto& [value, statusName] : statusNames)
        if (statusName == name)
            return value;
    return std::nullopt;
}

} // namespace SDK::Detail
