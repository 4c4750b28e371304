// UTF-8 encoding and strict decoding, by the table of well-formed byte
// sequences: each lead byte allows a narrower range for its second byte.
#include "platform/unicode.h"

namespace kalimber {

std::size_t EncodeUtf8(char32_t codePoint, std::uint8_t (&bytes)[4]) {
    const auto c = static_cast<std::uint32_t>(codePoint);
    if (c < 0x80) {
        bytes[0] = static_cast<std::uint8_t>(c);
        return 1;
    }
    if (c < 0x800) {
        bytes[0] = static_cast<std::uint8_t>(0xC0 | c >> 6);
        bytes[1] = static_cast<std::uint8_t>(0x80 | (c & 0x3F));
        return 2;
    }
    if (c < 0x10000) {
        bytes[0] = static_cast<std::uint8_t>(0xE0 | c >> 12);
        bytes[1] = static_cast<std::uint8_t>(0x80 | (c >> 6 & 0x3F));
        bytes[2] = static_cast<std::uint8_t>(0x80 | (c & 0x3F));
        return 3;
    }
    bytes[0] = static_cast<std::uint8_t>(0xF0 | (c >> 18 & 0x07));
    bytes[1] = static_cast<std::uint8_t>(0x80 | (c >> 12 & 0x3F));
    bytes[2] = static_cast<std::uint8_t>(0x80 | (c >> 6 & 0x3F));
    bytes[3] = static_cast<std::uint8_t>(0x80 | (c & 0x3F));
    return 4;
}

bool IsAscii(std::string_view bytes) {
    for (const char c : bytes) {
        if (static_cast<unsigned char>(c) > 0x7F) {
            return false;
        }
    }
    return true;
}

bool Utf8ToUtf16(std::string_view bytes, std::u16string& text) {
    text.clear();
    std::size_t i = 0;
    while (i < bytes.size()) {
        const unsigned lead = static_cast<unsigned char>(bytes[i]);
        std::size_t length = 1;
        unsigned low = 0x80;  // the range allowed for the second byte
        unsigned high = 0xBF;
        char32_t c = lead;
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
            c = lead & 0x1F;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            c = lead & 0x0F;
            low = lead == 0xE0 ? 0xA0 : 0x80;   // no overlong forms
            high = lead == 0xED ? 0x9F : 0xBF;  // no surrogates
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            c = lead & 0x07;
            low = lead == 0xF0 ? 0x90 : 0x80;   // no overlong forms
            high = lead == 0xF4 ? 0x8F : 0xBF;  // nothing beyond U+10FFFF
        } else if (lead > 0x7F) {
            return false;  // a continuation byte, C0, C1 or F5 to FF
        }
        if (bytes.size() - i < length) {
            return false;
        }
        for (std::size_t k = 1; k < length; ++k) {
            const unsigned next = static_cast<unsigned char>(bytes[i + k]);
            if (next < (k == 1 ? low : 0x80) || next > (k == 1 ? high : 0xBF)) {
                return false;
            }
            c = c << 6 | (next & 0x3F);
        }
        if (c >= 0x10000) {
            text += static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
            text += static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
        } else {
            text += static_cast<char16_t>(c);
        }
        i += length;
    }
    return true;
}

namespace {

// The length of the well-formed UTF-8 sequence at bytes[at], with its code
// point; 0 where none starts there (a stray or missing continuation byte, an
// overlong form, a surrogate, a code point past U+10FFFF).
std::size_t Utf8At(std::string_view bytes, std::size_t at, char32_t& point) {
    const auto lead = static_cast<unsigned char>(bytes[at]);
    std::size_t length = 0;
    char32_t least = 0;
    if (lead < 0x80) {
        point = lead;
        return 1;
    }
    if ((lead & 0xE0) == 0xC0) {
        length = 2, point = lead & 0x1F, least = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3, point = lead & 0x0F, least = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4, point = lead & 0x07, least = 0x10000;
    } else {
        return 0;
    }
    if (bytes.size() - at < length) {
        return 0;
    }
    for (std::size_t k = 1; k < length; ++k) {
        const auto next = static_cast<unsigned char>(bytes[at + k]);
        if ((next & 0xC0) != 0x80) {
            return 0;
        }
        point = (point << 6) | (next & 0x3F);
    }
    if (point < least || point > 0x10FFFF || (point >= 0xD800 && point <= 0xDFFF)) {
        return 0;
    }
    return length;
}

// Controls, and the marks that turn or break a line as a terminal shows it.
bool ControlsTheTerminal(char32_t point) {
    return point < 0x20 || (point >= 0x7F && point <= 0x9F) || point == 0x061C || point == 0x200E ||
           point == 0x200F || point == 0x2028 || point == 0x2029 || (point >= 0x202A && point <= 0x202E) ||
           (point >= 0x2066 && point <= 0x2069);
}

}  // namespace

std::string EscapeControls(std::string_view bytes) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string shown;
    shown.reserve(bytes.size());
    auto escape = [&shown](unsigned char b) {
        shown += "\\x";
        shown += kHex[b >> 4];
        shown += kHex[b & 0xF];
    };
    for (std::size_t i = 0; i < bytes.size();) {
        char32_t point = 0;
        const std::size_t length = Utf8At(bytes, i, point);
        if (length == 0) {
            escape(static_cast<unsigned char>(bytes[i]));  // no UTF-8: the byte alone
            ++i;
            continue;
        }
        for (std::size_t k = 0; k < length; ++k) {
            if (ControlsTheTerminal(point)) {
                escape(static_cast<unsigned char>(bytes[i + k]));
            } else {
                shown += bytes[i + k];
            }
        }
        i += length;
    }
    return shown;
}

}  // namespace kalimber
