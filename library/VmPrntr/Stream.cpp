/*
 * Provides a byte stream that starts in memory and moves to a temporary file once it grows past a
 * threshold, or that reads an existing file opened with OpenStored. The mutex is taken by every
 * public method. m_inMemory decides whether m_memory with m_memoryPos, or m_file, holds the data
 * and position, and Spill switches from the first to the second while keeping the position.
 * Failures throw vp::EFileError carrying the file name and the system's error text.
 */
#include "VmPrntr.h"

#include "Errors.h"

#include <QDir>
#include <QFile>
#include <QTemporaryFile>

#include <algorithm>
#include <cstring>

namespace {

// Size of each block CopyAllTo moves through a buffer on the stack.
constexpr qint64 kCopyBlock = 10240;

[[noreturn]] void FileError(const QString& what, const QFileDevice& file)
{
    throw vp::EFileError(QStringLiteral("%1 %2: %3").arg(what, file.fileName(), file.errorString()));
}

}  // namespace

TVmStream::TVmStream(qint64 spillThreshold) : m_spillThreshold(spillThreshold) {}

TVmStream::~TVmStream()
{
    std::lock_guard guard(m_lock);
    // QTemporaryFile removes its file when it goes; a stored file is only closed.
    m_file.reset();
    // m_file goes first because it was opened on the temporary file's handle without taking
    // ownership of it.
    m_tempFile.reset();
}

std::unique_ptr<TVmStream> TVmStream::OpenStored(const QString& fileName)
{
    std::unique_ptr<TVmStream> stream(new TVmStream);
    stream->m_file = std::make_unique<QFile>(fileName);
    if (!stream->m_file->open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        FileError(QStringLiteral("Cannot open"), *stream->m_file);
    // A stored stream never goes back to memory; writes to it throw, and Seek clamps past its end.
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

QString TVmStream::TemporaryFileName() const
{
    std::lock_guard guard(m_lock);
    return m_tempFile ? m_tempFile->fileName() : QString();
}

qint64 TVmStream::Read(char* data, qint64 count)
{
    std::lock_guard guard(m_lock);
    if (count <= 0)
        return 0;
    if (m_inMemory) {
        // The clamp gives 0 when the position is at or past the end, which Seek allows in memory;
        // for example, count 5 at position 8 of 10 bytes copies 2.
        qint64 n = std::clamp<qint64>(m_memory.size() - m_memoryPos, 0, count);
        if (n > 0)
            std::memcpy(data, m_memory.constData() + m_memoryPos, size_t(n));
        m_memoryPos += n;
        return n;
    }
    // For a file, 0 means end of data and a negative result throws.
    qint64 n = m_file->read(data, count);
    if (n < 0)
        FileError(QStringLiteral("Cannot read"), *m_file);
    return n;
}

void TVmStream::Write(const char* data, qint64 count)
{
    std::lock_guard guard(m_lock);
    if (count <= 0)
        return;
    if (m_inMemory) {
        qint64 end = m_memoryPos + count;
        // Writing after a Seek past the end zero-fills the gap: at position 20 in a 10-byte
        // buffer, the buffer grows to 20 + count and bytes 10 to 19 are zero.
        if (end > m_memory.size())
            m_memory.resize(end, '\0');
        std::memcpy(m_memory.data() + m_memoryPos, data, size_t(count));
        m_memoryPos = end;
        // The test is strict: with a threshold of 100, a 100-byte buffer stays in memory and 101
        // bytes spill.
        if (m_memory.size() > m_spillThreshold)
            Spill();
        return;
    }
    if (m_stored)
        throw vp::EFileError(QStringLiteral("Cannot write %1: opened for reading").arg(m_file->fileName()));
    if (m_file->write(data, count) != count)
        FileError(QStringLiteral("Cannot write"), *m_file);
}

// Moves the content to a new private file in the temporary directory: the file is created
// exclusively with an unguessable name and mode 0600, and removed when the stream goes.
void TVmStream::Spill()
{
    auto temp = std::make_unique<QTemporaryFile>(QDir::temp().filePath(QStringLiteral("VMPXXXXXX")));
    temp->setAutoRemove(true);
    if (!temp->open())
        FileError(QStringLiteral("Cannot create temporary file"), *temp);
    auto file = std::make_unique<QFile>(temp->fileName());
    // The QFile shares the temporary file's handle without closing it, so both use the same open
    // file and the QTemporaryFile keeps ownership.
    if (!file->open(temp->handle(), QIODevice::ReadWrite | QIODevice::Unbuffered, QFileDevice::DontCloseHandle))
        FileError(QStringLiteral("Cannot open"), *file);
    if (file->write(m_memory) != m_memory.size())
        FileError(QStringLiteral("Cannot write"), *file);
    if (!file->seek(m_memoryPos))
        FileError(QStringLiteral("Cannot seek in"), *file);
    // Members change only after every step has succeeded, so a throw above leaves the stream in
    // memory with its data intact.
    m_tempFile = std::move(temp);
    m_file = std::move(file);
    m_memory = QByteArray();
    m_memoryPos = 0;
    m_inMemory = false;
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
    // A negative target throws for every origin; in memory, any position at or past the end is
    // accepted.
    if (target < 0)
        throw vp::EFileError(QStringLiteral("Seek before the start of a stream"));
    if (m_inMemory) {
        m_memoryPos = target;
        return target;
    }
    // A stored file is never written, so a target past its end becomes its size; a temporary file
    // may be sought past its end.
    if (m_stored && target > m_file->size())
        target = m_file->size();
    if (!m_file->seek(target))
        FileError(QStringLiteral("Cannot seek in"), *m_file);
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

void TVmStream::CopyAllTo(QIODevice& destination)
{
    std::lock_guard guard(m_lock);
    // Copying always starts from offset 0 and leaves the position at the end.
    Seek(0);
    char block[kCopyBlock];
    for (;;) {
        qint64 n = Read(block, kCopyBlock);
        // A Read of 0 marks the end; a short write to the destination throws with the
        // destination's error text.
        if (n == 0)
            break;
        if (destination.write(block, n) != n)
            throw vp::EFileError(QStringLiteral("Cannot write: %1").arg(destination.errorString()));
    }
}
