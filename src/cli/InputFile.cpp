#include "cli/InputFile.h"

#include "save/SaveError.h"

#include <cerrno>

#ifdef Q_OS_WIN
#include <QCoreApplication>
#include <QFileInfo>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

namespace {

constexpr char16_t kEscapeBase = 0xDC00; // + a byte that is not UTF-8 text

// The length of the valid UTF-8 sequence that starts at p, or 0 when the
// byte at p starts none (a stray trail byte, an overlong form, a surrogate,
// a code point beyond U+10FFFF, a cut-off sequence).
qsizetype Utf8Length(const unsigned char* p, const unsigned char* end) {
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

[[maybe_unused]] bool IsEscapedByte(const QString& text, qsizetype i) {
    const char16_t c = text[i].unicode();
    return c >= kEscapeBase + 0x80 && c <= kEscapeBase + 0xFF &&
           (i == 0 || !text[i - 1].isHighSurrogate());
}

} // namespace

QString ArgumentText(const QByteArray& bytes) {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.constData());
    const auto* end = p + bytes.size();
    QString text;
    while (p < end) {
        const qsizetype length = Utf8Length(p, end);
        if (length == 0) {
            text += QChar(static_cast<char16_t>(kEscapeBase + *p));
            ++p;
        } else {
            text += QString::fromUtf8(reinterpret_cast<const char*>(p), length);
            p += length;
        }
    }
    return text;
}

#ifdef Q_OS_WIN

QStringList CommandLineArguments(int, char**) {
    return QCoreApplication::arguments();
}

FileName FileNameOf(const QString& argument) {
    return {argument, ShownPath(argument)};
}

void HoldClosedStandardStreams() {}

#else

QStringList CommandLineArguments(int argc, char** argv) {
    QStringList arguments;
    for (int i = 0; i < argc; ++i) {
        arguments << ArgumentText(QByteArray(argv[i]));
    }
    return arguments;
}

FileName FileNameOf(const QString& argument) {
    QByteArray bytes;
    qsizetype text = 0; // start of the text not yet encoded
    for (qsizetype i = 0; i < argument.size(); ++i) {
        if (IsEscapedByte(argument, i)) {
            bytes += argument.mid(text, i - text).toUtf8();
            bytes += static_cast<char>(argument[i].unicode() - kEscapeBase);
            text = i + 1;
        }
    }
    bytes += argument.mid(text).toUtf8();
    // A POSIX path is in the system's separators already, as ShownPath would
    // give it back; not calling it spares diff the pages of QDir.
    return {bytes, QString::fromUtf8(bytes)};
}

void HoldClosedStandardStreams() {
    for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
        if (::fcntl(fd, F_GETFD) < 0 && errno == EBADF) {
            const int held = ::open("/dev/null", O_RDONLY);
            if (held >= 0 && held != fd) {
                ::dup2(held, fd);
                ::close(held);
            }
        }
    }
}

#endif

// The file is opened by its native name, so that every name the command line
// gives opens, through the save core's one system unit.
InputFile::InputFile(const FileName& name) : Name_(name) {
    SystemError error;
    if (!File_.Open(Name_.Native, false, error)) {
#ifdef Q_OS_WIN
        if (error.Code == EISDIR) { // a folder does not open on Windows
            throw SaveFileError(NotRegularFileMessage(Name_.Shown));
        }
        if (!QFileInfo::exists(Name_.Native)) {
            error = SystemError{ENOENT, QString()};
        }
#endif
        Fail(FileAction::Open, SystemErrorReason(error));
    }
    if (!File_.IsRegular()) {
        throw SaveFileError(NotRegularFileMessage(Name_.Shown));
    }
}

InputFile::~InputFile() = default;

void InputFile::Read(qint64 offset, char* data, qint64 count) {
    SystemError error;
    const qint64 n = File_.ReadAt(offset, data, count, error);
    if (n < count) {
        Fail(FileAction::Read, n < 0 ? SystemErrorReason(error) : EndsEarlyReason());
    }
}

void InputFile::Fail(FileAction what, const QString& reason) const {
    throw SaveFileError(FileErrorMessage(Name_.Shown, what, reason));
}
