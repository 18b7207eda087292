// File names as text that keeps every byte: a name from a folder listing or
// the command line opens the file it came from, whatever its bytes.
#include "files/FileNames.h"

#include "SaveFixture.h"
#include "files/BinaryFile.h"

#include <QDir>
#include <gtest/gtest.h>

#ifndef Q_OS_WIN
#include <fcntl.h>
#include <unistd.h>

TEST(FileNames, EveryByteOfANameComesBackAndStrayBytesShowAsReplacement) {
    struct Case {
        QByteArray Bytes;
        QString Shown;
    };
    const Case cases[] = {
        {"Save01.fts", QStringLiteral("Save01.fts")},
        {"\xe3\x82\xbb\xe3\x83\xbc\xe3\x83\x96.fts", QStringLiteral("セーブ.fts")},
        {"Save\xff.fts", QStringLiteral("Save\uFFFD.fts")},
        {"\x82\xbb\x81[\x83u.fts",
         QStringLiteral("\uFFFD\uFFFD\uFFFD[\uFFFDu.fts")},               // code page 932
        {"\xe3\x82", QStringLiteral("\uFFFD\uFFFD")},                     // cut off
        {"\xc0\xaf", QStringLiteral("\uFFFD\uFFFD")},                     // overlong
        {"\xed\xa0\x80", QStringLiteral("\uFFFD\uFFFD\uFFFD")},           // a surrogate's form
        {"\xf4\x90\x80\x80", QStringLiteral("\uFFFD\uFFFD\uFFFD\uFFFD")}, // past U+10FFFF
        // A byte order mark is a character of the name wherever it stands.
        {"\xef\xbb\xbfSave01.fts", QStringLiteral("\uFEFFSave01.fts")},
        {"Save\xef\xbb\xbf_01.fts", QStringLiteral("Save\uFEFF_01.fts")},
        {"\xff\xef\xbb\xbf.fts", QStringLiteral("\uFFFD\uFEFF.fts")},
    };
    for (const Case& c : cases) {
        const QString text = FileNames::Text(c.Bytes);
        EXPECT_EQ(FileNames::Bytes(text), c.Bytes) << c.Bytes.toHex().constData();
        EXPECT_EQ(FileNames::Shown(text), c.Shown) << c.Bytes.toHex().constData();
    }
    // A surrogate pair that happens to hold a high half is text, not bytes.
    const QString emoji = QStringLiteral("😀.fts");
    EXPECT_EQ(FileNames::Bytes(emoji), emoji.toUtf8());
}

TEST(FileNames, ASaveNamedByBytesThatAreNoTextOpens) {
    const Fixture::TempSave save(Fixture::PatternImage());
    const QByteArray name = QFile::encodeName(save.FolderPath()) + "/Save\xff\x80.fts";
    const int fd = ::open(name.constData(), O_CREAT | O_WRONLY | O_TRUNC, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, "abc", 3), 3);
    ::close(fd);
    BinaryFile file(FileNames::Text(name), BinaryFile::Mode::Read);
    EXPECT_EQ(file.Size(), 3);
    ::unlink(name.constData()); // QTemporaryDir removes names that are text only
}
#endif
