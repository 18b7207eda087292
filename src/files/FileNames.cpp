#include "files/FileNames.h"

#include <QFile>
#include <QStringDecoder>

#include <algorithm>

namespace FileNames {

namespace {

constexpr char16_t kEscapeBase = 0xDC00; // + a byte that is not UTF-8 text

// The length of the valid UTF-8 sequence that starts at p, or 0 when the
// byte at p starts none (a stray trail byte, an overlong form, a surrogate,
// a code point beyond U+10FFFF, a cut-off sequence).
[[maybe_unused]] qsizetype Utf8Length(const unsigned char* p, const unsigned char* end) {
    const unsigned char lead = *p;
    if (lead < 0x80) {
        return 1;
    }
    qsizetype length = 0;
    char32_t least = 0;
    if ((lead & 0xE0) == 0xC0) {
        length = 2;
        least = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3;
        least = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4;
        least = 0x10000;
    } else {
        return 0;
    }
    if (end - p < length) {
        return 0;
    }
    char32_t code = lead & (0x7F >> length);
    for (qsizetype k = 1; k < length; ++k) {
        if ((p[k] & 0xC0) != 0x80) {
            return 0;
        }
        code = (code << 6) | (p[k] & 0x3F);
    }
    if (code < least || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
        return 0;
    }
    return length;
}

bool IsEscapedByte(const QString& text, qsizetype i) {
    const char16_t c = text[i].unicode();
    return c >= kEscapeBase + 0x80 && c <= kEscapeBase + 0xFF &&
           (i == 0 || !text[i - 1].isHighSurrogate());
}

} // namespace

QString Text(const QByteArray& bytes) {
#ifdef Q_OS_WIN
    return QFile::decodeName(bytes);
#else
    // Each run of valid UTF-8 is converted in one piece; a byte order mark
    // is a character of the name like any other, at the run's start too.
    const auto decode = [](const unsigned char* from, const unsigned char* to) -> QString {
        QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless |
                                                        QStringConverter::Flag::ConvertInitialBom);
        return utf8.decode(QByteArrayView(from, to - from));
    };
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.constData());
    const auto* end = p + bytes.size();
    const auto* run = p; // start of the valid text not yet converted
    QString text;
    while (p < end) {
        const qsizetype length = Utf8Length(p, end);
        if (length == 0) {
            text += decode(run, p);
            text += QChar(static_cast<char16_t>(kEscapeBase + *p));
            run = ++p;
        } else {
            p += length;
        }
    }
    return text.isEmpty() ? decode(run, end) : text + decode(run, end);
#endif
}

QByteArray Bytes(const QString& text) {
#ifdef Q_OS_WIN
    return QFile::encodeName(text);
#else
    // Most names hold no escaped byte: one conversion, without a look at the
    // characters around each.
    const auto* const chars = reinterpret_cast<const char16_t*>(text.constData());
    if (std::none_of(chars, chars + text.size(), [](char16_t c) {
            return c >= kEscapeBase + 0x80 && c <= kEscapeBase + 0xFF;
        })) {
        return text.toUtf8();
    }
    QByteArray bytes;
    qsizetype plain = 0; // start of the text not yet encoded
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (IsEscapedByte(text, i)) {
            bytes += text.mid(plain, i - plain).toUtf8();
            bytes += static_cast<char>(text[i].unicode() - kEscapeBase);
            plain = i + 1;
        }
    }
    bytes += text.mid(plain).toUtf8();
    return bytes;
#endif
}

QString Shown(const QString& text) {
    QString shown = text;
    for (qsizetype i = 0; i < shown.size(); ++i) {
        if (IsEscapedByte(shown, i)) {
            shown[i] = QChar(0xFFFD);
        }
    }
    return shown;
}

} // namespace FileNames
