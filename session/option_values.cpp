// The values of the options that take numbers: frequencies in hertz with their
// suffixes, and the largest gap in milliseconds; whole numbers only, no overflow.
#include <cstdint>
#include <string_view>

#include "session/option_values.h"

namespace kalimber {
namespace {

// Digits from text at i, as they are; i is left after them.
std::string_view Digits(std::string_view text, std::size_t& i) {
    // If no digit is at i, the view is empty and i is left where it was.
    const std::size_t start = i;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
        ++i;
    }
    return text.substr(start, i - start);
}

}  // namespace

// Example "7.05M": whole is 7, fraction "05", exponent 6. The loop below makes value 7000000 and
// part 050000 = 50000, giving 7050000.
HertzReading ReadHertz(std::string_view text, std::uint32_t& hertz) {
    constexpr std::uint64_t kMax = 4294967295;
    std::size_t i = 0;
    const std::string_view whole = Digits(text, i);
    if (whole.empty()) {
        return HertzReading::NotAFrequency;
    }
    std::string_view fraction;
    // A point needs a digit after it, so "7." is no frequency.
    const bool point = i < text.size() && text[i] == '.';
    if (point) {
        ++i;
        fraction = Digits(text, i);
        if (fraction.empty()) {
            return HertzReading::NotAFrequency;
        }
    }
    std::size_t exponent = 0;
    if (i < text.size()) {
        switch (text[i]) {
            case 'k':
            case 'K': exponent = 3; ++i; break;
            case 'M': exponent = 6; ++i; break;
            case 'G': exponent = 9; ++i; break;
            default: break;  // a lower-case m (milli) or g is no suffix
        }
    }
    // The Hz test applies only when exactly two characters remain, so "7050kHz" and "7050hz" read,
    // but "7050kz" stops at the check below.
    if (text.size() - i == 2 && (text[i] == 'H' || text[i] == 'h') && (text[i + 1] == 'Z' || text[i + 1] == 'z')) {
        i += 2;
    }
    if (i != text.size()) {
        return HertzReading::NotAFrequency;  // something after the number
    }
    // Dropping trailing zeros lets "7.0500k" read as 7050. A fraction still longer than the
    // exponent is a part of a hertz, as in "1.5" or "7.0505k".
    while (!fraction.empty() && fraction.back() == '0') {
        fraction.remove_suffix(1);
    }
    if (fraction.size() > exponent) {
        return HertzReading::OutOfRange;  // not a whole number of hertz
    }
    std::uint64_t value = 0;
    for (const char c : whole) {
        value = value * 10 + static_cast<std::uint64_t>(c - '0');
        // The check comes after each digit, so value never exceeds 4294967295 times 10 plus 9 and
        // cannot wrap.
        if (value > kMax) {
            return HertzReading::OutOfRange;
        }
    }
    // The exponent is at most 9, so part has at most nine digits.
    std::uint64_t part = 0;  // at most nine digits
    for (std::size_t k = 0; k < exponent; ++k) {
        value *= 10;
        part = part * 10 + (k < fraction.size() ? static_cast<std::uint64_t>(fraction[k] - '0') : 0);
        if (value > kMax) {
            return HertzReading::OutOfRange;
        }
    }
    value += part;
    if (value > kMax) {
        return HertzReading::OutOfRange;
    }
    hertz = static_cast<std::uint32_t>(value);
    return HertzReading::Value;
}

// Leading zeros are allowed. Checking after each digit stops a long run of digits before it can
// overflow.
bool ParseMaxGap(std::string_view text, std::int64_t& milliseconds) {
    std::size_t i = 0;
    const std::string_view digits = Digits(text, i);
    if (digits.empty() || i != text.size()) {
        return false;
    }
    std::int64_t value = 0;
    for (const char c : digits) {
        value = value * 10 + (c - '0');
        if (value > MaxGapLimitMs) {
            return false;
        }
    }
    milliseconds = value;
    return true;
}

int ParseWhole(std::string_view text, int most) {
    // Nine digits at most keep the value below 10^9, inside int, before it is compared with most.
    if (text.empty() || text.size() > 9) {
        return -1;
    }
    int value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') {
            return -1;
        }
        value = value * 10 + (c - '0');
    }
    return value <= most ? value : -1;
}

namespace {

// [-+]digits[.digits], at most 12 characters.
bool ReadDecimal(std::string_view text, double& value) {
    // The sign is optional. ".5", "5." and "-.5" read, while "-" or "." alone do not.
    std::size_t i = text.size() > 0 && (text[0] == '-' || text[0] == '+') ? 1 : 0;
    const std::size_t start = i;
    std::int64_t whole = 0;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
        whole = whole * 10 + (text[i++] - '0');
    }
    std::int64_t fraction = 0, scale = 1;
    const bool digits = i > start;
    bool fractionDigits = false;
    if (i < text.size() && text[i] == '.') {
        ++i;
        while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
            fraction = fraction * 10 + (text[i++] - '0');
            scale *= 10;
            fractionDigits = true;
        }
    }
    // The twelve-character limit counts the sign and the point.
    if (text.size() > 12 || i != text.size() || !(digits || fractionDigits)) {
        return false;
    }
    // The sign is taken from the first character. For "-20.5", whole is 20 and fraction 5 over
    // scale 10, giving -20.5.
    value = (static_cast<double>(whole) + static_cast<double>(fraction) / static_cast<double>(scale)) *
            (text[0] == '-' ? -1.0 : 1.0);
    return true;
}

}  // namespace

bool ParseDecibels(std::string_view text, double& low, double& high) {
    // The text is split at the first colon, so a second colon fails the high part. Equal bounds
    // such as "-20:-20" are refused.
    const std::size_t colon = text.find(':');
    return colon != std::string_view::npos && ReadDecimal(text.substr(0, colon), low) &&
           ReadDecimal(text.substr(colon + 1), high) && low < high;
}

}  // namespace kalimber
