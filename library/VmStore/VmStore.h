#pragma once

// The page store: the page stream, the page coder, and the page list that a prepared-report
// file is made of. QtCore only, so that programs that read, write or convert prepared reports
// need no drawing surface.

#include <QByteArray>
#include <QDateTime>
#include <QSize>
#include <QString>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

class QFile;
class QIODevice;

// ---------------------------------------------------------------------------------------------
// Page stream
// ---------------------------------------------------------------------------------------------

enum class TVmSeekOrigin { Beginning, Current, End };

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
    // destination takes fewer bytes than it was given. Leaves the position at the end.
    void CopyAllTo(QIODevice& destination);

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

// ---------------------------------------------------------------------------------------------
// Page coder
// ---------------------------------------------------------------------------------------------

// Adaptive prefix code for single bytes over a semi-splaying tree: a byte that comes often moves
// towards the root and gets a shorter code. Bits go least significant first; the last, partial
// byte is written by Finish (or the destructor). Every page is coded with a fresh tree.
class TVmCompress {
public:
    // Fills `buffer` with up to `max` further code bytes; returns how many, 0 at the end.
    using Source = std::function<qint64(char* buffer, qint64 max)>;

    // Encoder appending to `output`.
    explicit TVmCompress(QByteArray* output);
    // Decoder pulling code bytes from `source`.
    explicit TVmCompress(Source source);
    ~TVmCompress();
    TVmCompress(const TVmCompress&) = delete;
    TVmCompress& operator=(const TVmCompress&) = delete;

    void EncodeByte(uint8_t value);
    // Raises vp::EFileError when the code runs out before a whole byte is decoded.
    uint8_t DecodeByte();
    // Encoder: writes the partial last byte, if any. Called by the destructor too.
    void Finish();
    // Decoder: code bytes used so far (a partly used byte counts).
    qint64 BytesConsumed() const { return m_consumed; }

    static QByteArray Encode(const QByteArray& plain);
    // Raises vp::EFileError when `coded` holds fewer than `count` bytes' worth of code.
    static QByteArray Decode(const QByteArray& coded, qint64 count);

private:
    void ResetTree();
    void SplayLeaf(int value);
    void EmitBits(uint64_t bits, int count);
    void FlushOutput();

    static constexpr int kLeft = 0;
    static constexpr int kRight = 1;
    // Children of the internal nodes 0..255 (left, right); a 1 bit goes right.
    uint16_t m_child[256][2];
    // Parent of every node but the root; internal nodes are 0..255, so a byte holds it.
    uint8_t m_parent[513];
    bool m_encode = true;

    // Encoder: bits not yet written (lowest first) and their count, below 8 between calls.
    uint64_t m_bitBuffer = 0;
    int m_bitCount = 0;
    QByteArray* m_output = nullptr;
    char m_pending[4096];
    int m_pendingSize = 0;

    // Decoder: the current code byte and the position 0..7 of the bit read last.
    uint8_t m_inputByte = 0;
    int m_bitIndex = 7;
    Source m_source;
    char m_input[4096];
    qint64 m_inputSize = 0;
    qint64 m_inputAt = 0;
    qint64 m_consumed = 0;
};

// ---------------------------------------------------------------------------------------------
// Page list
// ---------------------------------------------------------------------------------------------

// What an EMF page image says about itself in its header record.
struct TVmEmfHeader {
    quint32 Bytes = 0;       // length of the whole image
    quint32 Records = 0;
    qint32 BoundsLeft = 0, BoundsTop = 0, BoundsRight = 0, BoundsBottom = 0;  // device pixels
    qint32 FrameLeft = 0, FrameTop = 0, FrameRight = 0, FrameBottom = 0;      // 0.01 mm
    qint32 DeviceWidth = 0, DeviceHeight = 0;                                 // pixels
    qint32 DeviceWidthMM = 0, DeviceHeightMM = 0;
};

// The fixed part of an EMR_HEADER record.
inline constexpr int VmEmfHeaderMinimum = 88;

// Reads the header record of an EMF image; none when the bytes are not one (no header record,
// no signature, or a length smaller than the header).
std::optional<TVmEmfHeader> VmReadEmfHeader(const char* data, qint64 size);

// Pages are recorded at 96 pixels per inch whatever the screen, so files are portable.
inline constexpr int VmPagePixelsPerInch = 96;

// Width and height of a page image in pixels at 96 per inch, from its frame (0.01 mm).
QSize VmEmfPagePixels(const TVmEmfHeader& header);

// Header of a prepared-report file, as read.
struct TVmPageListHeader {
    qint16 FormatVersion = 3;
    qint16 LibraryVersion = 309;
    qint32 PageCount = 0;
    double Created = 0;  // days since 30 December 1899, local time
    bool Compressed = false;
    int HeaderSize = 128;  // 124 for the older layout
};

// The pages of a report: a header and a chain of page records in one TVmStream, each page an
// EMF image, plain or coded. Pages can be fetched, in any order, from another thread while
// later pages are still being added. A prepared-report file is a copy of the stream.
//
// Damaged streams raise vp::EFileError with the text's DamagedFile message; nothing read from a
// file is trusted before it has been checked against the stream.
class TVmPageList {
public:
    static constexpr int HeaderSize = 128;
    static constexpr int OldHeaderSize = 124;
    static constexpr int ProbeOffset = 173;

    TVmPageList();
    ~TVmPageList();
    TVmPageList(const TVmPageList&) = delete;
    TVmPageList& operator=(const TVmPageList&) = delete;

    // Takes the stream pages are written to (the device does this before the first page).
    void SetStream(std::unique_ptr<TVmStream> stream);
    // Drops the stream and its pages.
    void ReleaseStream();
    TVmStream* Stream() const { return m_stream.get(); }

    bool Compression() const { return m_compression; }
    void SetCompression(bool compression) { m_compression = compression; }
    int StoredCount() const { return m_storedCount.load(); }
    // Forgets the pages; the stream is left alone.
    void Reset();

    // Appends one page (an EMF image); the first page also writes the header.
    void AddPage(const QByteArray& emf);
    // A copy of page n (1-based); none when n is outside 1..StoredCount.
    std::optional<QByteArray> FetchPage(int n);
    // Rewrites the header with the final page count.
    void CompleteList();

    // Opens a saved file as the stream and reads its header, after checking that the chain
    // holds the pages the header counts and ends where the file ends.
    void OpenFile(const QString& fileName);
    // Writes the stream to `fileName` through a temporary file that replaces it at the end, so
    // saving over the file being read loses nothing.
    void CopyToFile(const QString& fileName);

    // The header as read from an opened file or as last written.
    TVmPageListHeader Header() const { return m_header; }
    // The header size the probe sees: 124 for the older layout in front of a plain page, else
    // 128. Opening a file also recognises the older layout in front of compressed pages; the
    // size in use is Header().HeaderSize.
    int DetectHeaderSize();

private:
    void WriteHeader();
    void ReadHeader(int headerSize);
    void CheckChain();
    qint32 ReadInt32();
    void WriteInt32(qint32 value);
    [[noreturn]] void Damaged(const QString& what) const;

    mutable std::recursive_mutex m_lock;
    std::unique_ptr<TVmStream> m_stream;
    std::atomic<int> m_storedCount{0};
    std::atomic<bool> m_compression{false};
    int m_headerSize = HeaderSize;
    // Where each record of the chain starts (page n at [n - 1]): every page appended or found
    // by the check of an opened file, so that any page is one seek away. Offsets fit 32 bits
    // since the store ends at 2 GB. Holds more than StoredCount when an opened file's header
    // counts fewer pages than its chain.
    std::vector<quint32> m_offsets;
    TVmPageListHeader m_header;
};

// Days since 30 December 1899 with the fraction of the day, as the file header stores times.
double VmToFileDate(const QDateTime& local);
QDateTime VmFromFileDate(double days);
