#include "library/VmPrntr/VmPrntr.h"

#include "platform/core/Errors.h"
#include "tests/VmPrntr/FileSizeLimit.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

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
    EXPECT_EQ(ReadAll(s), data);
}

TEST(Stream, SpillsOnceToAPrivateTemporaryFile)
{
    TVmStream s(100000);
    QByteArray first = Pattern(60000, 1);
    QByteArray second = Pattern(40001, 2);
    s.Write(first.constData(), first.size());
    s.Write(second.constData(), second.size());
    ASSERT_FALSE(s.InMemory());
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

    // Two spilled streams never share a file.
    TVmStream other(10);
    other.Write(second.constData(), 11);
    other.Seek(0);
    other.Write("0123456789", 10);
    EXPECT_EQ(ReadAll(s), all);
    EXPECT_EQ(ReadAll(other), QByteArray("0123456789") + second.mid(10, 1));

    // Cutting back, as a failed page write does.
    s.Truncate(50);
    EXPECT_EQ(s.Size(), 50);
    EXPECT_EQ(ReadAll(s), first.left(10) + "abcd" + first.mid(14, 36));
    s.Truncate(80);  // never lengthens
    EXPECT_EQ(s.Size(), 50);
    TVmStream memory(1000);
    memory.Write("abcdef", 6);
    memory.Truncate(2);
    EXPECT_EQ(memory.Size(), 2);
    EXPECT_EQ(memory.Position(), 2);
    EXPECT_EQ(ReadAll(memory), QByteArrayLiteral("ab"));
}

// The spill file has no name in the temporary folder, so a run that is killed in the middle of
// a long report leaves nothing behind; while it lives, only its owner may read it.
TEST(Stream, SpillFileLeavesNothingBehindAKilledProcess)
{
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    const QByteArray folder = QFile::encodeName(tmp.path());
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        setenv("TMPDIR", folder.constData(), 1);
        TVmStream s(10);
        s.Write("0123456789abc", 13);
        if (s.InMemory())
            _exit(2);
        // The descriptor of the spill file, found by what it points to.
        int mode = -1;
        QDir fds(QStringLiteral("/proc/self/fd"));
        for (const QString& fd : fds.entryList(QDir::Files | QDir::System | QDir::NoDotAndDotDot)) {
            if (!QFileInfo(fds.filePath(fd)).symLinkTarget().startsWith(tmp.path()))
                continue;
            struct stat st {};
            if (::fstat(fd.toInt(), &st) == 0)
                mode = int(st.st_mode & 0777);
        }
        if (mode != 0600)
            _exit(3);
        raise(SIGKILL);
        _exit(4);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the child exited with " << WEXITSTATUS(status)
                                     << " (2: no spill, 3: no private spill file found)";
    EXPECT_EQ(WTERMSIG(status), SIGKILL);
    EXPECT_EQ(QDir(tmp.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
              QStringList());
}

// A full disk (here a file-size limit) names the file and the reason, both when the stream
// moves to its file and when it writes there later.
TEST(Stream, WriteErrorsNameTheFileAndTheReason)
{
    const QString expected = QStringLiteral("Cannot write the temporary page file in %1: %2")
                                 .arg(QDir::toNativeSeparators(QDir::tempPath()), QString::fromLocal8Bit(strerror(EFBIG)));
    const QByteArray data = Pattern(20000);
    for (const qint64 threshold : {qint64(0), qint64(10000)}) {
        SCOPED_TRACE(threshold);
        TVmStream s(threshold);
        s.Write(data.constData(), 100);
        EXPECT_EQ(s.InMemory(), threshold > 0);
        vmtest::FileSizeLimit limit(15000);
        try {
            s.Write(data.constData(), data.size());
            ADD_FAILURE() << "the write went through";
        } catch (const vp::EFileError& e) {
            EXPECT_EQ(e.Message(), expected);
        }
    }

    // A temporary folder that is not there: the content stays in memory, whole.
    QTemporaryDir tmp;
    const QString missing = tmp.filePath(QStringLiteral("gone"));
    const bool hadTmpDir = qEnvironmentVariableIsSet("TMPDIR");
    const QByteArray savedTmpDir = qgetenv("TMPDIR");
    qputenv("TMPDIR", QFile::encodeName(missing));
    TVmStream s(10);
    try {
        s.Write(data.constData(), 20);
        ADD_FAILURE() << "the spill went through";
    } catch (const vp::EFileError& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Cannot create a temporary page file in %1: %2")
                                   .arg(QDir::toNativeSeparators(missing), QString::fromLocal8Bit(strerror(ENOENT))));
    }
    if (hadTmpDir)
        qputenv("TMPDIR", savedTmpDir);
    else
        qunsetenv("TMPDIR");
    EXPECT_TRUE(s.InMemory());
    EXPECT_EQ(ReadAll(s), data.left(20));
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
