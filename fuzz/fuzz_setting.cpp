// SPDX-License-Identifier: MIT
// The reading of a stored code ("Read Method", "Editor Type") from any text: the decimal value of a
// decimal whole number in the 16-bit range, else the default.

#include "core/codeMain.h"
#include "fuzz/Check.h"

#include <cstdint>
#include <cstring>
#include <optional>

using namespace Qt::StringLiterals;

namespace {

bool isBlank(QChar c)
{
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\v' || c == u'\f' || c == u'\r';
}

// A sign, then ASCII digits, with blanks allowed around (a hand-edited file may hold them).
std::optional<std::int16_t> decimalCode(const QString &text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isBlank(text[begin]))
        ++begin;
    while (end > begin && isBlank(text[end - 1]))
        --end;
    bool negative = false;
    if (begin < end && (text[begin] == u'+' || text[begin] == u'-'))
        negative = text[begin++] == u'-';
    if (begin == end)
        return std::nullopt;
    std::int32_t magnitude = 0;
    for (qsizetype i = begin; i < end; ++i) {
        const char16_t c = text[i].unicode();
        if (c < u'0' || c > u'9')
            return std::nullopt;
        magnitude = magnitude * 10 + (c - u'0');
        if (magnitude > 32768)
            return std::nullopt;
    }
    const std::int32_t value = negative ? -magnitude : magnitude;
    if (value > 32767)
        return std::nullopt;
    return std::int16_t(value);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size < 2)
        return 0;
    // The first two bytes are the default; the rest is the stored text, as UTF-8 or, when the
    // default is odd, as raw UTF-16 code units.
    std::int16_t defaultCode = 0;
    std::memcpy(&defaultCode, data, 2);
    const char *bytes = reinterpret_cast<const char *>(data + 2);
    const qsizetype length = qsizetype(size - 2);
    QString text;
    if (defaultCode & 1) {
        text.resize(length / 2);
        std::memcpy(text.data(), bytes, std::size_t(text.size()) * 2);
    } else {
        text = QString::fromUtf8(bytes, length);
    }

    const std::int16_t code = codeMain::codeFromSetting(text, defaultCode);
    const std::optional<std::int16_t> expected = decimalCode(text);
    FUZZ_CHECK(code == expected.value_or(defaultCode),
               shown(text) + u" default "_s + QString::number(defaultCode) + u" gave "_s
                   + QString::number(code) + u" expected "_s
                   + QString::number(expected.value_or(defaultCode)));
    return 0;
}
