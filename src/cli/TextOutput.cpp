#include "cli/TextOutput.h"

#include "cli/Console.h"
#include "files/SaveError.h"

#include <QList>

#include <cerrno>
#include <charconv>
#include <cstring>

#ifdef Q_OS_WIN
#include <io.h>
#else
#include <unistd.h>
#endif

namespace {

// Text held before it is written: a report of many lines goes out in few
// writes.
constexpr qsizetype kHeldSize = 4096;

} // namespace

TextOutput::TextOutput(int fd) : Fd_(fd), Console_(Console::IsConsole(fd)) {}

TextOutput::TextOutput(QString* text) : Text_(text) {}

TextOutput::~TextOutput() {
    Flush();
}

TextOutput& TextOutput::operator<<(QStringView text) {
    if (Text_ != nullptr) {
        Text_->append(text);
    } else {
        const QByteArray utf8 = text.toUtf8();
        Put(utf8.constData(), utf8.size());
    }
    return *this;
}

TextOutput& TextOutput::operator<<(QLatin1String text) {
    if (Text_ != nullptr) {
        Text_->append(text);
        return *this;
    }
    return *this << QStringView(QString(text));
}

TextOutput& TextOutput::operator<<(const QByteArray& utf8) {
    if (Text_ != nullptr) {
        Text_->append(QString::fromUtf8(utf8));
    } else {
        Put(utf8.constData(), utf8.size());
    }
    return *this;
}

TextOutput& TextOutput::operator<<(const char* utf8) {
    if (Text_ != nullptr) {
        Text_->append(QString::fromUtf8(utf8));
    } else {
        Put(utf8, static_cast<qsizetype>(std::strlen(utf8)));
    }
    return *this;
}

TextOutput& TextOutput::operator<<(char c) {
    if (Text_ != nullptr) {
        Text_->append(QLatin1Char(c));
    } else {
        Put(&c, 1);
    }
    return *this;
}

TextOutput& TextOutput::operator<<(qint64 number) {
    return *this << Decimal(number);
}

// Holds short texts; a text that would fill the held bytes goes out after
// them, in a write of its own (a dump's document is not copied first).
void TextOutput::Put(const char* utf8, qsizetype size) {
    if (!Ok()) {
        return;
    }
    if (Held_.size() + size < kHeldSize) {
        Held_.append(utf8, size);
        return;
    }
    if (Flush()) {
        Write(utf8, size);
    }
}

bool TextOutput::Flush() {
    if (Ok() && !Held_.isEmpty()) {
        Write(Held_.constData(), Held_.size());
    }
    Held_.resize(0); // keeps its buffer for the next text
    return Ok();
}

// Writes every byte, or stops at the first write that fails. Every piece
// written is whole texts, never part of a character, so that a console takes
// each piece as text of its own.
void TextOutput::Write(const char* data, qsizetype size) {
    if (Console_) {
        if (!Console::Write(Fd_, QString::fromUtf8(data, size))) {
            Error_ = EIO;
        }
        return;
    }
    qsizetype done = 0;
    while (done < size) {
#ifdef Q_OS_WIN
        if (Fd_ < 0) { // a program without a console has no standard streams
            Error_ = EBADF;
            return;
        }
        const qsizetype n = _write(Fd_, data + done, static_cast<unsigned>(size - done));
#else
        const qsizetype n = ::write(Fd_, data + done, static_cast<std::size_t>(size - done));
#endif
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            Error_ = n < 0 && errno != 0 ? errno : EIO;
            return;
        }
        done += n;
    }
}

bool TextOutput::ReaderClosed() const {
    return Error_ == EPIPE;
}

QString TextOutput::ErrorText() const {
    return SystemErrorReason(Error_);
}

QString Decimal(qint64 number) {
    char digits[24];
    const char* end = std::to_chars(digits, digits + sizeof digits, number).ptr;
    return QString::fromLatin1(digits, end - digits);
}

void Say(TextOutput& out, TextOutput& err, QStringView message) {
    out.Flush();
    for (const QStringView line : message.split(u'\n')) {
        err << kMessagePrefix << line << '\n';
    }
    err.Flush();
}
