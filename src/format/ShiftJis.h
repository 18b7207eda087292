// Code page 932 (Shift-JIS as Windows writes it), the encoding of the save
// file's name fields.
#pragma once

#include <QByteArray>
#include <QString>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace ShiftJis {

// Decodes code page 932 bytes. A byte or pair that is not a character becomes
// U+FFFD and makes *clean false (when given).
QString Decode(const std::uint8_t* bytes, std::size_t size, bool* clean = nullptr);
QString Decode(const QByteArray& bytes, bool* clean = nullptr);
// The same into out, room for size characters (never more characters than
// bytes); the result is the number of characters.
std::size_t DecodeInto(const std::uint8_t* bytes, std::size_t size, char16_t* out,
                       bool* clean = nullptr);
// Whether the bytes decode to the start of text, without decoding further
// than the first character that differs; count takes the number of
// characters that matched.
bool DecodesToStartOf(const std::uint8_t* bytes, std::size_t size, QStringView text,
                      std::size_t& count);

// The code page 932 form of one character, or none when it has no such form.
std::optional<QByteArray> EncodeChar(QChar c);

// Every character of the text that code page 932 cannot encode (a lone half
// of a surrogate pair counts as one), each once, in the order they first
// appear; empty when the whole text encodes.
std::vector<char32_t> Unencodable(const QString& text);

// Encodes the text. Characters without a code page 932 form become "?".
QByteArray Encode(const QString& text);
// The same into out, at most size bytes and never half of a character: the
// encoding ends before the first character that does not fit. The result is
// the number of bytes.
std::size_t EncodeInto(const QString& text, std::uint8_t* out, std::size_t size);

// Whether the byte can begin a double-byte character.
bool IsLeadByte(std::uint8_t b);

} // namespace ShiftJis
