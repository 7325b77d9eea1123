#pragma once

#include <QByteArray>
#include <QString>

#include <functional>
#include <memory>
#include <mutex>

class QFile;
class QIODevice;

enum class TVmSeekOrigin { Beginning, Current, End };

// Told after each block of a copy how many of the total bytes are copied; answers whether the
// copy goes on.
using TVmCopyProgress = std::function<bool(qint64 copied, qint64 total)>;

// The byte stream pages are written to. It starts in memory and moves, once, to a private
// temporary file without a name when it grows past its threshold; the file goes with the
// stream, or with the process if that ends first. A stream
// opened on a saved file reads that file and never deletes it. Every operation holds the
// stream's re-entrant lock, so a reader on another thread never sees a half-moved stream.
// File failures raise vp::EFileError.
class TVmStream {
public:
    explicit TVmStream(qint64 spillThreshold);
    ~TVmStream();
    TVmStream(const TVmStream&) = delete;
    TVmStream& operator=(const TVmStream&) = delete;

    // Opens a saved file for reading; other readers and writers may keep it open too.
    static std::unique_ptr<TVmStream> OpenStored(const QString& fileName);

    // Returns the bytes read, fewer at the end of the stream.
    qint64 Read(char* data, qint64 count);
    // Writes all `count` bytes at the position or raises; a position past the end is filled
    // with zeros first. A failed write may leave some of the bytes written.
    void Write(const char* data, qint64 count);
    // Cuts the stream back to `size` bytes (nothing happens when it is not longer); the
    // position stays, or moves to the new end when it lay beyond it in memory.
    void Truncate(qint64 size);
    // Returns the new position; a position before the start raises.
    qint64 Seek(qint64 offset, TVmSeekOrigin origin = TVmSeekOrigin::Beginning);
    qint64 Position() const;
    qint64 Size() const;

    // Copies the whole content, from offset 0, in blocks of 10240 bytes; raises when the
    // destination takes fewer bytes than it was given. Leaves the position at the end. Returns
    // false when `progress` stopped the copy after a block.
    bool CopyAllTo(QIODevice& destination, const TVmCopyProgress& progress = {});

    bool InMemory() const;
    qint64 SpillThreshold() const { return m_spillThreshold; }

    std::recursive_mutex& Lock() const { return m_lock; }

private:
    TVmStream() = default;
    void Spill();
    void WriteToFile(const char* data, qint64 count);

    mutable std::recursive_mutex m_lock;
    QByteArray m_memory;
    qint64 m_memoryPos = 0;
    // The content once out of memory, unbuffered: the page list reads a few bytes at scattered
    // offsets, and a buffered device would refill a whole buffer after every seek.
    std::unique_ptr<QFile> m_file;
    // Where the nameless spill file lives, for messages.
    QString m_spillFolder;
    bool m_stored = false;
    bool m_inMemory = true;
    qint64 m_spillThreshold = 0;
};
