#include "VmPrntr.h"

#include "Errors.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

QByteArray Pattern(int size, int seed = 0)
{
    QByteArray b(size, Qt::Uninitialized);
    for (int i = 0; i < size; ++i)
        b[i] = char((i * 31 + seed) & 0xff);
    return b;
}

QByteArray ReadAll(TVmStream& s)
{
    s.Seek(0);
    QByteArray b(s.Size(), Qt::Uninitialized);
    EXPECT_EQ(s.Read(b.data(), b.size()), b.size());
    return b;
}

TEST(Stream, StaysInMemoryUpToTheThreshold)
{
    TVmStream s(100000);
    QByteArray data = Pattern(100000);
    s.Write(data.constData(), data.size());
    EXPECT_TRUE(s.InMemory());
    EXPECT_TRUE(s.TemporaryFileName().isEmpty());
    EXPECT_EQ(ReadAll(s), data);
}

TEST(Stream, SpillsOnceToAPrivateTemporaryFileRemovedWithTheStream)
{
    QString name;
    {
        TVmStream s(100000);
        QByteArray first = Pattern(60000, 1);
        QByteArray second = Pattern(40001, 2);
        s.Write(first.constData(), first.size());
        s.Write(second.constData(), second.size());
        ASSERT_FALSE(s.InMemory());
        name = s.TemporaryFileName();
        QFileInfo info(name);
        EXPECT_TRUE(info.exists());
        EXPECT_TRUE(info.fileName().startsWith(QStringLiteral("VMP")));
        EXPECT_EQ(info.absolutePath(), QFileInfo(QDir::tempPath()).absoluteFilePath());
        struct stat st {};
        ASSERT_EQ(::stat(QFile::encodeName(name).constData(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0600u);
        EXPECT_EQ(s.Position(), 100001);
        EXPECT_EQ(s.Size(), 100001);
        EXPECT_EQ(ReadAll(s), first + second);

        // Writing inside the file and past its end after the spill.
        s.Seek(10);
        s.Write("abcd", 4);
        s.Seek(0, TVmSeekOrigin::End);
        s.Write("xyz", 3);
        EXPECT_EQ(s.Size(), 100004);
        QByteArray all = ReadAll(s);
        EXPECT_EQ(all.mid(10, 4), QByteArrayLiteral("abcd"));
        EXPECT_EQ(all.right(3), QByteArrayLiteral("xyz"));
        EXPECT_EQ(s.TemporaryFileName(), name) << "spills only once";

        // Two spilled streams never share a file.
        TVmStream other(10);
        other.Write(first.constData(), 11);
        EXPECT_NE(other.TemporaryFileName(), name);
    }
    EXPECT_FALSE(QFile::exists(name));
}

TEST(Stream, CopyAllToAndStoredFilesAreNeverDeleted)
{
    QTemporaryDir dir;
    QString path = dir.filePath(QStringLiteral("copy.vmp"));
    QByteArray data = Pattern(25000);  // more than two copy blocks
    {
        TVmStream s(100);
        s.Write(data.constData(), data.size());
        QFile out(path);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        s.CopyAllTo(out);
        EXPECT_EQ(s.Position(), s.Size());
    }
    {
        auto stored = TVmStream::OpenStored(path);
        EXPECT_FALSE(stored->InMemory());
        EXPECT_EQ(stored->SpillThreshold(), 0);
        EXPECT_TRUE(stored->TemporaryFileName().isEmpty());
        EXPECT_EQ(ReadAll(*stored), data);
        EXPECT_THROW(stored->Write("x", 1), vp::EFileError);
        QBuffer copy;
        copy.open(QIODevice::WriteOnly);
        stored->CopyAllTo(copy);
        EXPECT_EQ(copy.data(), data);
    }
    EXPECT_TRUE(QFile::exists(path));
    EXPECT_THROW(TVmStream::OpenStored(dir.filePath(QStringLiteral("missing.vmp"))), vp::EFileError);
}

TEST(Stream, ShortWritesOfTheDestinationRaise)
{
    TVmStream s(1000);
    s.Write("abc", 3);
    QBuffer closed;  // never opened: every write fails
    EXPECT_THROW(s.CopyAllTo(closed), vp::EFileError);
}

}  // namespace
