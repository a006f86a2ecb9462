// Code-page decoding through ICU converters (the declarations are in support/text.h).
#include <unicode/ucnv.h>
#include <unicode/ucnv_cb.h>
#include <unicode/ucnv_err.h>
#include <unicode/ustring.h>

#include <memory>
#include <string>

#include "ferrowick/support/text.h"

namespace ferrowick::support {

namespace {

struct ConverterCloser {
    void operator()(UConverter* converter) const noexcept { ucnv_close(converter); }
};
using Converter = std::unique_ptr<UConverter, ConverterCloser>;

// Puts one U+FFFD for each undecodable piece (ICU's own substitute is U+001A for some code
// pages).
void substitute_replacement(const void*, UConverterToUnicodeArgs* args, const char*, int32_t,
                            UConverterCallbackReason reason, UErrorCode* error) {
    // ICU numbers the unassigned, illegal and irregular reasons first, so one comparison separates
    // them from the notifications.
    if (reason > UCNV_IRREGULAR) return;  // reset, close, clone: nothing to write
    *error = U_ZERO_ERROR;
    const UChar replacement = 0xFFFD;
    // With the error cleared above, the converter goes on after the bad piece instead of stopping
    // there.
    ucnv_cbToUWriteUChars(args, &replacement, 1, 0, error);
}

// Joins surrogate pairs into one code point before encoding: D83D DE00 gives 0x10000 + (0x3D <<
// 10) + 0x200 = 0x1F600. A surrogate without its partner is handed to `encode_utf8` as it stands.
std::string utf16_to_utf8(const std::u16string& text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        char32_t c = text[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        }
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else {
            encode_utf8(c, out);
        }
    }
    return out;
}

}  // namespace

// The base class is initialised first and copies the text, so `reason_` can be moved into the
// member afterwards.
UndecodableBytesError::UndecodableBytesError(std::size_t offset_, unsigned char byte_, std::string reason_)
    : std::runtime_error(reason_), offset(offset_), byte(byte_), reason(std::move(reason_)) {}

// Names without a mapping pass unchanged; one that ICU does not know fails later, in `ucnv_open`.
std::string icu_converter_name(std::string_view codec) {
    if (codec == "cp037") return "ibm-37";
    if (codec == "ascii") return "US-ASCII";
    if (codec == "utf-8-sig") return "UTF-8";
    return std::string(codec);
}

std::string decode_code_page(std::string_view bytes, std::string_view codec, bool strict) {
    if (codec == "utf-8-sig" && bytes.starts_with("\xEF\xBB\xBF")) bytes.remove_prefix(3);
    // Valid input is already the wanted output and needs no converter. Invalid input falls
    // through, so that ICU either reports the bad bytes or replaces them.
    if ((codec == "utf-8" || codec == "utf-8-sig") && is_valid_utf8(bytes)) return std::string(bytes);
    if (codec == "ascii" && is_ascii(bytes)) return std::string(bytes);

    const std::string name = icu_converter_name(codec);
    UErrorCode status = U_ZERO_ERROR;
    Converter converter(ucnv_open(name.c_str(), &status));
    if (U_FAILURE(status) || !converter) {
        throw UnknownCodePageError("unknown code page '" + std::string(codec) + "' (" + u_errorName(status) + ")");
    }
    if (strict) {
        // Makes the conversion stop at the first bad piece with a failing status, which becomes
        // the exception below.
        ucnv_setToUCallBack(converter.get(), UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
    } else {
        ucnv_setToUCallBack(converter.get(), substitute_replacement, nullptr, nullptr, nullptr, &status);
    }
    std::u16string decoded;
    // The extra room keeps the size above zero even for empty input, so doubling it on overflow
    // always gains space.
    decoded.resize(bytes.size() + 16);
    const char* source = bytes.data();
    const char* const source_end = bytes.data() + bytes.size();
    while (true) {
        UChar* target = reinterpret_cast<UChar*>(decoded.data());
        UChar* const target_begin = target;
        UChar* const target_end = target + decoded.size();
        const char* const source_begin = bytes.data();
        source = source_begin;
        // Every attempt starts again at the first byte, so state and pending output from an
        // overflowed attempt must be dropped. The status is cleared as well, because ICU calls
        // return at once when given a failure.
        ucnv_resetToUnicode(converter.get());
        status = U_ZERO_ERROR;
        // The whole input is passed in one call with flush set, so a character cut off at the end
        // is reported as truncated rather than awaited.
        ucnv_toUnicode(converter.get(), &target, target_end, &source, source_end, nullptr, true, &status);
        if (status == U_BUFFER_OVERFLOW_ERROR) {
            decoded.resize(decoded.size() * 2);
            continue;
        }
        if (U_FAILURE(status)) {
            char invalid[32];
            int8_t length = sizeof(invalid);
            UErrorCode ignored = U_ZERO_ERROR;
            ucnv_getInvalidChars(converter.get(), invalid, &length, &ignored);
            if (U_FAILURE(ignored)) length = 0;
            // `source` stands after the bad piece, so its length is taken off to find where it
            // starts: 5 bytes consumed with a bad piece of 2 give offset 3. The comparison keeps
            // the unsigned subtraction from wrapping.
            const auto consumed = static_cast<std::size_t>(source - source_begin);
            const std::size_t offset = consumed >= static_cast<std::size_t>(length) ? consumed - static_cast<std::size_t>(length) : consumed;
            const unsigned char byte = offset < bytes.size() ? static_cast<unsigned char>(bytes[offset]) : 0;
            std::string reason = status == U_TRUNCATED_CHAR_FOUND ? "truncated data"
                                 : status == U_INVALID_CHAR_FOUND ? "character maps to no Unicode character"
                                 : status == U_ILLEGAL_CHAR_FOUND ? "invalid byte sequence"
                                                                 : u_errorName(status);
            throw UndecodableBytesError(offset, byte, std::move(reason));
        }
        // Cuts the buffer to the units really written, or the spare ones would come out as NUL
        // characters.
        decoded.resize(static_cast<std::size_t>(target - target_begin));
        break;
    }
    return utf16_to_utf8(decoded);
}

}  // namespace ferrowick::support
