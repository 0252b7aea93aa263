/*
 * Finds JSON values in a character buffer and hands them out as begin and end pointers into it, so
 * the buffer must outlive every json_text taken from it. The skip functions walk the syntax by
 * recursion and return the place just past a value, or null, and value_at turns that into a span.
 * A caller starts with json_whole, narrows the span with json_member or json_next_element, then
 * converts it with one of the typed readers. The readers recheck little of the syntax, so they
 * count on spans that came from this scan. No state is kept between calls.
 */
#include "json_reading.h"

#include <array>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

// Deeper than the soak's own lines go, and shallow enough for the stack.
constexpr int deepest = 16;

// The letters after a backslash, but u, and the characters they stand for.
constexpr const char *escapes = "\"\\/bfnrt";
// Must stay in the same order as escapes, since json_string uses the position found in one as the
// index into the other: n is at 5 in both.
constexpr std::array<char, 8> escaped = {'"', '\\', '/', '\b', '\f', '\n', '\r', '\t'};

const char *skip_blanks(const char *at, const char *end)
{
    while (at < end && (*at == ' ' || *at == '\t' || *at == '\n' || *at == '\r')) {
        ++at;
    }
    return at;
}

bool is_hex(char digit)
{
    return (digit >= '0' && digit <= '9') || (digit >= 'a' && digit <= 'f') ||
           (digit >= 'A' && digit <= 'F');
}

// Past the string that starts at at (its opening quote), or null.
const char *skip_string(const char *at, const char *end)
{
    for (++at; at < end; ++at) {
        // Unsigned, because where char is signed the bytes of UTF-8 text would be negative and
        // fall under the control character test below.
        const auto byte = static_cast<unsigned char>(*at);
        if (byte == '"') {
            return at + 1;
        }
        if (byte < 0x20) {
            return nullptr;
        }
        if (byte != '\\') {
            continue;
        }
        // Steps onto the escaped character here, so that an escaped quote is not taken for the
        // closing one.
        if (++at == end) {
            return nullptr;
        }
        if (*at == 'u') {
            for (int digit = 0; digit < 4; ++digit) {
                if (++at == end || !is_hex(*at)) {
                    return nullptr;
                }
            }
        } else if (std::strchr(escapes, *at) == nullptr) {
            return nullptr;
        }
    }
    return nullptr;
}

// Past a number as JSON writes one, or null.
const char *skip_number(const char *at, const char *end)
{
    const char *start = at;
    if (at < end && *at == '-') {
        ++at;
    }
    const char *digits = at;
    while (at < end && ((*at >= '0' && *at <= '9') || *at == '.' || *at == 'e' || *at == 'E' ||
                        *at == '+' || *at == '-')) {
        ++at;
    }
    // A lone minus leaves at equal to digits and is refused. Only the set of characters is checked
    // here; json_number has strtod judge their arrangement.
    return at > digits && at > start ? at : nullptr;
}

// Declared ahead because skip_container and skip_value call each other.
const char *skip_value(const char *at, const char *end, int depth);

// Past the object or array that starts at at, or null.
const char *skip_container(const char *at, const char *end, int depth)
{
    const char close = *at == '{' ? '}' : ']';
    const bool object = close == '}';
    at = skip_blanks(at + 1, end);
    // The empty container is settled before the loop, which expects a member or element after
    // every comma and so refuses one that trails.
    if (at < end && *at == close) {
        return at + 1;
    }
    for (;;) {
        if (object) {
            if (at == end || *at != '"') {
                return nullptr;
            }
            at = skip_string(at, end);
            at = at != nullptr ? skip_blanks(at, end) : nullptr;
            if (at == nullptr || at == end || *at != ':') {
                return nullptr;
            }
            ++at;
        }
        // The depth grows by one per container and ends the recursion: the outermost value is at
        // 0, so a number inside 16 arrays is at 16 and passes, while inside 17 it is refused.
        at = skip_value(at, end, depth + 1);
        if (at == nullptr) {
            return nullptr;
        }
        at = skip_blanks(at, end);
        if (at < end && *at == close) {
            return at + 1;
        }
        if (at == end || *at != ',') {
            return nullptr;
        }
        at = skip_blanks(at + 1, end);
    }
}

// Past the value that starts at at (blanks before it allowed), or null.
const char *skip_value(const char *at, const char *end, int depth)
{
    at = skip_blanks(at, end);
    if (at == end || depth > deepest) {
        return nullptr;
    }
    if (*at == '{' || *at == '[') {
        return skip_container(at, end, depth);
    }
    if (*at == '"') {
        return skip_string(at, end);
    }
    // Matches a prefix only. In truex the x is left over, and the caller refuses it because it
    // wants a comma, a closing bracket or the end.
    for (const char *word : {"true", "false", "null"}) {
        const std::size_t length = std::strlen(word);
        if (static_cast<std::size_t>(end - at) >= length && std::strncmp(at, word, length) == 0) {
            return at + length;
        }
    }
    return skip_number(at, end);
}

// The value that starts at at, blanks before it skipped; false where none does.
bool value_at(const char *at, const char *end, json_text *value)
{
    at = skip_blanks(at, end);
    const char *after = skip_value(at, end, 0);
    if (after == nullptr) {
        return false;
    }
    *value = {at, after};
    return true;
}

bool is_text(json_text value, const char *word)
{
    const std::size_t length = std::strlen(word);
    return static_cast<std::size_t>(value.end - value.begin) == length &&
           std::strncmp(value.begin, word, length) == 0;
}

// A code point as UTF-8 into text at *length, within size - 1 bytes.
bool put_code_point(unsigned long code, char *text, std::size_t size, std::size_t *length)
{
    std::array<unsigned char, 4> bytes{};
    std::size_t count = 0;
    if (code < 0x80) {
        bytes[count++] = static_cast<unsigned char>(code);
    } else if (code < 0x800) {
        bytes[count++] = static_cast<unsigned char>(0xc0 | (code >> 6));
        bytes[count++] = static_cast<unsigned char>(0x80 | (code & 0x3f));
    } else if (code < 0x10000) {
        bytes[count++] = static_cast<unsigned char>(0xe0 | (code >> 12));
        bytes[count++] = static_cast<unsigned char>(0x80 | ((code >> 6) & 0x3f));
        bytes[count++] = static_cast<unsigned char>(0x80 | (code & 0x3f));
    } else {
        bytes[count++] = static_cast<unsigned char>(0xf0 | (code >> 18));
        bytes[count++] = static_cast<unsigned char>(0x80 | ((code >> 12) & 0x3f));
        bytes[count++] = static_cast<unsigned char>(0x80 | ((code >> 6) & 0x3f));
        bytes[count++] = static_cast<unsigned char>(0x80 | (code & 0x3f));
    }
    // Checked before any byte is copied, so a character goes in whole or not at all, and one byte
    // is left for the terminator.
    if (*length + count >= size) {
        return false;
    }
    std::memcpy(text + *length, bytes.data(), count);
    *length += count;
    return true;
}

// Needs four readable hex digits at digits; the copy gives strtoul a terminator, so a hex digit
// that follows in the text is not read too.
unsigned long hex_value(const char *digits)
{
    const std::array<char, 5> four = {digits[0], digits[1], digits[2], digits[3], '\0'};
    return std::strtoul(four.data(), nullptr, 16);
}

} // namespace

bool json_whole(const char *begin, const char *end, json_text *value)
{
    // Only blanks may follow the value. The span is already written when trailing text makes this
    // false.
    return value_at(begin, end, value) && skip_blanks(value->end, end) == end;
}

// Searches the object's own members, not nested ones, and the first of two equal names wins. Each
// value passed on the way is written to *value, so after false it may hold another member's span.
bool json_member(json_text object, const char *name, json_text *value)
{
    if (object.begin == object.end || *object.begin != '{') {
        return false;
    }
    const std::size_t name_length = std::strlen(name);
    const char *at = skip_blanks(object.begin + 1, object.end);
    while (at < object.end && *at == '"') {
        const char *after_name = skip_string(at, object.end);
        if (after_name == nullptr) {
            return false;
        }
        // The soak's own names hold no escapes: compared as they stand.
        const bool wanted = static_cast<std::size_t>(after_name - at) == name_length + 2 &&
                            std::strncmp(at + 1, name, name_length) == 0;
        at = skip_blanks(after_name, object.end);
        // The value is scanned even under an unwanted name, as its end is where the next comma is
        // looked for.
        if (at == object.end || *at != ':' || !value_at(at + 1, object.end, value)) {
            return false;
        }
        if (wanted) {
            return true;
        }
        at = skip_blanks(value->end, object.end);
        if (at == object.end || *at != ',') {
            return false;
        }
        at = skip_blanks(at + 1, object.end);
    }
    return false;
}

// Start with *at null and pass the same pointer back each time. For [1, 2] the first call leaves
// *at after the 1, the second steps over the comma to the 2, and the third meets the bracket and
// returns false with *at unchanged.
bool json_next_element(json_text array, const char **at, json_text *element)
{
    if (array.begin == array.end || *array.begin != '[') {
        return false;
    }
    const char *from = *at == nullptr ? array.begin + 1 : *at;
    from = skip_blanks(from, array.end);
    if (*at != nullptr) {
        if (from == array.end || *from != ',') {
            return false;
        }
        from = skip_blanks(from + 1, array.end);
    }
    if (from == array.end || *from == ']' || !value_at(from, array.end, element)) {
        return false;
    }
    *at = element->end;
    return true;
}

// Undoes the escapes and adds a terminator, so a size of 4 holds three bytes of text. On false,
// text may be partly filled and unterminated.
bool json_string(json_text value, char *text, std::size_t size)
{
    if (value.end - value.begin < 2 || *value.begin != '"' || size == 0) {
        return false;
    }
    std::size_t length = 0;
    for (const char *at = value.begin + 1; at < value.end - 1; ++at) {
        if (*at != '\\') {
            if (length + 1 >= size) {
                return false;
            }
            text[length++] = *at;
            continue;
        }
        ++at;
        const char *escape = std::strchr(escapes, *at);
        if (*at != 'u' && escape != nullptr) {
            if (length + 1 >= size) {
                return false;
            }
            text[length++] = escaped[static_cast<std::size_t>(escape - escapes)];
            continue;
        }
        unsigned long code = hex_value(at + 1);
        // Leaves at on the last hex digit; the loop's own step moves past it.
        at += 4;
        // A pair of surrogates is one code point; one alone is none.
        if (code >= 0xd800 && code < 0xdc00 && value.end - at > 6 && at[1] == '\\' &&
            at[2] == 'u') {
            const unsigned long low = hex_value(at + 3);
            if (low >= 0xdc00 && low < 0xe000) {
                code = 0x10000 + ((code - 0xd800) << 10) + (low - 0xdc00);
                at += 6;
            }
        }
        // A surrogate still unpaired has no UTF-8 form and becomes the replacement character.
        if (code >= 0xd800 && code < 0xe000) {
            code = 0xfffd;
        }
        if (!put_code_point(code, text, size, &length)) {
            return false;
        }
    }
    text[length] = '\0';
    return true;
}

bool json_number(json_text value, double *number)
{
    // Strtod would also take leading blanks, a plus sign or words such as inf, so the first
    // character is checked beforehand.
    if (value.begin == value.end ||
        (*value.begin != '-' && (*value.begin < '0' || *value.begin > '9'))) {
        return false;
    }
    // Strtod needs a terminator, which a span lacks. The zeroed array supplies it as long as the
    // number has at most 63 characters.
    std::array<char, 64> digits{};
    const auto length = static_cast<std::size_t>(value.end - value.begin);
    if (length >= digits.size()) {
        return false;
    }
    std::memcpy(digits.data(), value.begin, length);
    char *after = nullptr;
    // Cleared first because strtod sets errno on a range error but does not reset it on success.
    errno = 0;
    const double parsed = std::strtod(digits.data(), &after);
    if (errno != 0 || *after != '\0' || !std::isfinite(parsed)) {
        return false;
    }
    *number = parsed;
    return true;
}

bool json_whole_number(json_text value, long *number)
{
    double parsed = 0;
    // Judged by value, not spelling: 1e3 and 5.0 pass, 5.5 does not. Up to 1e15 a double still
    // holds every whole number exactly.
    if (!json_number(value, &parsed) || parsed != std::floor(parsed) || std::fabs(parsed) > 1e15) {
        return false;
    }
    *number = static_cast<long>(parsed);
    return true;
}

// False means the value is neither word, and *truth is then left as it was; the JSON word false
// returns true.
bool json_truth(json_text value, bool *truth)
{
    if (is_text(value, "true") || is_text(value, "false")) {
        *truth = is_text(value, "true");
        return true;
    }
    return false;
}

bool json_is_null(json_text value)
{
    return is_text(value, "null");
}
