#include "library/VmStore/VmStream.h"

#include "platform/core/Errors.h"
#include "platform/core/WriteAll.h"
#include "library/Vm3Const/Vm3Const.h"

#include <QDir>
#include <QFile>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

namespace {

constexpr qint64 kCopyBlock = 10240;

// `text` takes the file's name and the system's reason.
[[noreturn]] void FileError(const QString& text, const QFileDevice& file)
{
    // The spill file has no name to give.
    const QString name =
        file.fileName().isEmpty() ? Vm3Const().printer.SpillFileName : file.fileName();
    throw vp::EFileError(text.arg(name, file.errorString()));
}

QString SystemError(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// A file in `folder` that has no name: the system removes it when the last descriptor closes,
// also when the process is killed. Returns the descriptor (mode 0600), or -1 with errno set.
int OpenNamelessFile(const QString& folder)
{
    const QByteArray path = QFile::encodeName(folder);
    int fd = ::open(path.constData(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd >= 0 || (errno != EOPNOTSUPP && errno != EISDIR))
        return fd;
    // File systems without O_TMPFILE: a private file whose name goes at once.
    QByteArray pattern = path + "/VMPXXXXXX";
    fd = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (fd >= 0)
        ::unlink(pattern.constData());
    return fd;
}

}  // namespace

TVmStream::TVmStream(qint64 spillThreshold) : m_spillThreshold(spillThreshold) {}

TVmStream::~TVmStream()
{
    std::lock_guard guard(m_lock);
    // Closing the spill file's descriptor is all it takes to remove it; a stored file is only
    // closed.
    m_file.reset();
}

std::unique_ptr<TVmStream> TVmStream::OpenStored(const QString& fileName)
{
    std::unique_ptr<TVmStream> stream(new TVmStream);
    stream->m_file = std::make_unique<QFile>(fileName);
    if (!stream->m_file->open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        FileError(Vm3Const().printer.FileOpen, *stream->m_file);
    stream->m_stored = true;
    stream->m_inMemory = false;
    stream->m_spillThreshold = 0;
    return stream;
}

bool TVmStream::InMemory() const
{
    std::lock_guard guard(m_lock);
    return m_inMemory;
}

qint64 TVmStream::Read(char* data, qint64 count)
{
    std::lock_guard guard(m_lock);
    if (count <= 0)
        return 0;
    if (m_inMemory) {
        qint64 n = std::clamp<qint64>(m_memory.size() - m_memoryPos, 0, count);
        if (n > 0)
            std::memcpy(data, m_memory.constData() + m_memoryPos, size_t(n));
        m_memoryPos += n;
        return n;
    }
    qint64 n = m_file->read(data, count);
    if (n < 0)
        FileError(Vm3Const().printer.FileRead, *m_file);
    return n;
}

void TVmStream::Write(const char* data, qint64 count)
{
    std::lock_guard guard(m_lock);
    if (count <= 0)
        return;
    if (m_inMemory) {
        qint64 end = m_memoryPos + count;
        if (end > m_memory.size())
            m_memory.resize(end, '\0');
        std::memcpy(m_memory.data() + m_memoryPos, data, size_t(count));
        m_memoryPos = end;
        if (m_memory.size() > m_spillThreshold)
            Spill();
        return;
    }
    if (m_stored)
        throw vp::EFileError(Vm3Const().printer.FileReadOnly.arg(m_file->fileName()));
    WriteToFile(data, count);
}

void TVmStream::WriteToFile(const char* data, qint64 count)
{
    if (!vp::WriteAll(*m_file, data, count))
        throw vp::EFileError(Vm3Const().printer.SpillWrite.arg(QDir::toNativeSeparators(m_spillFolder),
                                                                m_file->errorString()));
}

// Moves the content to a private file in the temporary directory. The file has no name (mode
// 0600), so nobody else can open it and it goes with the process however that ends.
void TVmStream::Spill()
{
    QString folder = QDir::tempPath();
    // Qt gives no folder at all when TMPDIR names one that is not there; the message should
    // name it.
    if (folder.isEmpty())
        folder = qEnvironmentVariable("TMPDIR");
    const int fd = OpenNamelessFile(folder);
    if (fd < 0) {
        const QString reason = SystemError(errno);
        throw vp::EFileError(Vm3Const().printer.SpillCreate.arg(QDir::toNativeSeparators(folder), reason));
    }
    auto file = std::make_unique<QFile>();
    if (!file->open(fd, QIODevice::ReadWrite | QIODevice::Unbuffered, QFileDevice::AutoCloseHandle)) {
        const QString reason = file->errorString();
        ::close(fd);
        throw vp::EFileError(Vm3Const().printer.SpillCreate.arg(QDir::toNativeSeparators(folder), reason));
    }
    std::unique_ptr<QFile> previous = std::move(m_file);
    m_file = std::move(file);
    m_spillFolder = folder;
    try {
        WriteToFile(m_memory.constData(), m_memory.size());
        if (!m_file->seek(m_memoryPos))
            FileError(Vm3Const().printer.FileSeek, *m_file);
    } catch (...) {
        // The content stays in memory; a later write tries again.
        m_file = std::move(previous);
        throw;
    }
    m_memory = QByteArray();
    m_memoryPos = 0;
    m_inMemory = false;
}

void TVmStream::Truncate(qint64 size)
{
    std::lock_guard guard(m_lock);
    if (size < 0 || size >= Size())
        return;
    if (m_inMemory) {
        m_memory.truncate(size);
        m_memoryPos = std::min(m_memoryPos, size);
        return;
    }
    if (m_stored || !m_file->resize(size))
        FileError(Vm3Const().printer.FileTruncate, *m_file);
}

qint64 TVmStream::Seek(qint64 offset, TVmSeekOrigin origin)
{
    std::lock_guard guard(m_lock);
    qint64 base = 0;
    if (origin == TVmSeekOrigin::Current)
        base = Position();
    else if (origin == TVmSeekOrigin::End)
        base = Size();
    qint64 target = base + offset;
    if (target < 0)
        throw vp::EFileError(Vm3Const().printer.SeekBeforeStart);
    if (m_inMemory) {
        m_memoryPos = target;
        return target;
    }
    if (m_stored && target > m_file->size())
        target = m_file->size();
    if (!m_file->seek(target))
        FileError(Vm3Const().printer.FileSeek, *m_file);
    return target;
}

qint64 TVmStream::Position() const
{
    std::lock_guard guard(m_lock);
    return m_inMemory ? m_memoryPos : m_file->pos();
}

qint64 TVmStream::Size() const
{
    std::lock_guard guard(m_lock);
    return m_inMemory ? m_memory.size() : m_file->size();
}

bool TVmStream::CopyAllTo(QIODevice& destination, const TVmCopyProgress& progress)
{
    std::lock_guard guard(m_lock);
    Seek(0);
    const qint64 total = Size();
    qint64 copied = 0;
    char block[kCopyBlock];
    for (;;) {
        qint64 n = Read(block, kCopyBlock);
        if (n == 0)
            return true;
        if (destination.write(block, n) != n) {
            const int code = errno;
            // A file that refuses a write on a full disk keeps no reason of its own, only the
            // default "Unknown error": the system's reason is the one the user needs then, with
            // the name of the file.
            const auto* file = qobject_cast<const QFileDevice*>(&destination);
            QString reason = destination.errorString();
            if (file && code != 0 && (file->error() == QFileDevice::NoError || reason == QFile().errorString()))
                reason = SystemError(code);
            if (file && !file->fileName().isEmpty())
                throw vp::EFileError(Vm3Const().printer.FileWrite.arg(file->fileName(), reason));
            throw vp::EFileError(Vm3Const().printer.CopyWrite.arg(reason));
        }
        copied += n;
        if (progress && !progress(copied, total))
            return false;
    }
}
