// Where vormel-save writes: UTF-8 text straight to a file descriptor (the
// standard output or error), UTF-16 text to a console on Windows (which
// would show the UTF-8 bytes as mojibake), or text appended to a string (the
// tests). It
// needs neither a QFile nor a QTextStream, whose set-up (a device, the
// system locale) costs a diff of two long saves more memory than the
// comparison itself.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringView>
#include <QtGlobal>

class TextOutput {
public:
    static constexpr int kStandardOutput = 1;
    static constexpr int kStandardError = 2;

    // Writes to the file descriptor fd, holding a little text between writes;
    // to a console as text (Console.h).
    explicit TextOutput(int fd);
    // Appends to text.
    explicit TextOutput(QString* text);
    ~TextOutput();
    TextOutput(const TextOutput&) = delete;
    TextOutput& operator=(const TextOutput&) = delete;

    TextOutput& operator<<(QStringView text);
    TextOutput& operator<<(const QString& text) { return *this << QStringView(text); }
    TextOutput& operator<<(QLatin1String text);
    // UTF-8 text.
    TextOutput& operator<<(const QByteArray& utf8);
    TextOutput& operator<<(const char* utf8);
    TextOutput& operator<<(char c);
    // A number in plain decimal.
    TextOutput& operator<<(qint64 number);

    // Writes what is held. Whether everything so far has been written.
    bool Flush();
    // False once a write has failed; nothing more is written then.
    bool Ok() const { return Error_ == 0; }
    // Whether the write failed because the reader closed the pipe (EPIPE).
    bool ReaderClosed() const;
    // The system's reason for the failed write.
    QString ErrorText() const;

private:
    void Put(const char* utf8, qsizetype size);
    void Write(const char* data, qsizetype size);

    int Fd_ = -1;
    bool Console_ = false;
    QString* Text_ = nullptr;
    QByteArray Held_;
    int Error_ = 0;
};

// A number in plain decimal, as QString::number writes it, but without
// QLocale's data (whose pages a short run would map for a single digit).
QString Decimal(qint64 number);

// The program's name before each line of a message, for err.
inline constexpr QLatin1String kMessagePrefix("vormel-save: ");

// Writes a message on err, each of its lines after kMessagePrefix, once what
// out holds so far is written (so that on a terminal the two come in order).
void Say(TextOutput& out, TextOutput& err, QStringView message);
