#include "library/VmStore/VmPageList.h"

#include "platform/core/Errors.h"
#include "platform/core/Rounding.h"
#include "library/Vm3Const/Vm3Const.h"
#include "library/VmStore/VmCompress.h"
#include "library/VmStore/VmEmfHeader.h"
#include "library/VmStore/VmPageCoding_p.h"
#include "platform/core/LengthUnits.h"

#include <QSaveFile>
#include <QtEndian>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <exception>
#include <limits>

namespace {

constexpr quint32 kEmrHeader = 1;
constexpr quint32 kEmfSignature = 0x464D4520;  // " EMF"
constexpr qint64 kRecordOverhead = 12;          // page number, next, start

quint32 U32(const char* p)
{
    return qFromLittleEndian<quint32>(p);
}

qint32 I32(const char* p)
{
    return qFromLittleEndian<qint32>(p);
}

void PutI32(char* p, qint32 v)
{
    qToLittleEndian(v, p);
}

}  // namespace

std::optional<TVmEmfHeader> VmReadEmfHeader(const char* data, qint64 size)
{
    if (size < VmEmfHeaderMinimum)
        return std::nullopt;
    quint32 recordSize = U32(data + 4);
    if (U32(data) != kEmrHeader || U32(data + 40) != kEmfSignature || recordSize < quint32(VmEmfHeaderMinimum))
        return std::nullopt;
    TVmEmfHeader h;
    h.Bytes = U32(data + 48);
    if (h.Bytes < recordSize)
        return std::nullopt;
    h.Records = U32(data + 52);
    h.BoundsLeft = I32(data + 8);
    h.BoundsTop = I32(data + 12);
    h.BoundsRight = I32(data + 16);
    h.BoundsBottom = I32(data + 20);
    h.FrameLeft = I32(data + 24);
    h.FrameTop = I32(data + 28);
    h.FrameRight = I32(data + 32);
    h.FrameBottom = I32(data + 36);
    h.DeviceWidth = I32(data + 72);
    h.DeviceHeight = I32(data + 76);
    h.DeviceWidthMM = I32(data + 80);
    h.DeviceHeightMM = I32(data + 84);
    return h;
}

QSize VmEmfPagePixels(const TVmEmfHeader& h)
{
    auto px = [](qint64 hundredthsMM) {
        return int(vp::RoundHalfEven(
            vp::units::HundredthsMMToPixels<long double>(hundredthsMM, VmPagePixelsPerInch)));
    };
    return QSize(px(qint64(h.FrameRight) - h.FrameLeft), px(qint64(h.FrameBottom) - h.FrameTop));
}

double VmToFileDate(const QDateTime& local)
{
    static const QDate epoch(1899, 12, 30);
    return double(epoch.daysTo(local.date())) + local.time().msecsSinceStartOfDay() / 86400000.0;
}

QDateTime VmFromFileDate(double days)
{
    // Beyond the years any file can mean; keeps the conversion from overflowing.
    if (!std::isfinite(days) || days < -657434 || days > 2958466)
        return QDateTime();
    double whole = std::floor(days);
    QDate date = QDate(1899, 12, 30).addDays(qint64(whole));
    int msecs = int(std::lround((days - whole) * 86400000.0));
    return QDateTime(date, QTime(0, 0)).addMSecs(msecs);
}

TVmPageList::TVmPageList() = default;

TVmPageList::~TVmPageList()
{
    // The workers write into the stream: they go first.
    m_coder.reset();
}

// Called without holding m_lock: a worker may be waiting for it to write a page.
void TVmPageList::DiscardCoding()
{
    if (m_coder)
        m_coder->Discard();
}

void TVmPageList::SetStream(std::unique_ptr<TVmStream> stream)
{
    DiscardCoding();
    std::lock_guard guard(m_lock);
    m_stream = std::move(stream);
    m_headerSize = HeaderSize;
    m_written = 0;
    m_offsets.clear();
}

void TVmPageList::ReleaseStream()
{
    DiscardCoding();
    std::lock_guard guard(m_lock);
    m_stream.reset();
    m_storedCount = 0;
    m_written = 0;
    m_offsets.clear();
    m_pageWritten.notify_all();
}

void TVmPageList::Reset()
{
    DiscardCoding();
    std::lock_guard guard(m_lock);
    m_storedCount = 0;
    m_written = 0;
    m_offsets.clear();
    m_pageWritten.notify_all();
}

void TVmPageList::Damaged(const QString& what) const
{
    throw vp::EFileError(Vm3Const().printer.DamagedFile.arg(what));
}

qint32 TVmPageList::ReadInt32()
{
    char buf[4];
    if (m_stream->Read(buf, 4) != 4)
        Damaged(Vm3Const().printer.DamagedEnd);
    return I32(buf);
}

void TVmPageList::WriteInt32(qint32 value)
{
    char buf[4];
    PutI32(buf, value);
    m_stream->Write(buf, 4);
}

void TVmPageList::WriteHeader(int pageCount)
{
    char header[HeaderSize] = {};
    qToLittleEndian<qint16>(3, header);
    qToLittleEndian<qint16>(309, header + 2);
    PutI32(header + 8, pageCount);
    double created = VmToFileDate(QDateTime::currentDateTime());
    qToLittleEndian(created, header + 16);
    header[25] = m_compression ? 1 : 0;
    m_stream->Seek(0);
    m_stream->Write(header, HeaderSize);
    m_header = TVmPageListHeader{3, 309, pageCount, created, m_compression, HeaderSize};
    m_headerSize = HeaderSize;
}

// A page image carries " EMF" at byte 40, so right behind the older, 4 bytes shorter header
// (and the record's two fields) the letters "EMF" and a zero byte stand at offset 173.
int TVmPageList::DetectHeaderSize()
{
    std::lock_guard guard(m_lock);
    qint64 saved = m_stream->Position();
    char probe[4] = {};
    bool old = false;
    if (m_stream->Size() >= ProbeOffset + 4) {
        m_stream->Seek(ProbeOffset);
        old = m_stream->Read(probe, 4) == 4 && std::memcmp(probe, "EMF\0", 4) == 0;
    }
    m_stream->Seek(saved);
    return old ? OldHeaderSize : HeaderSize;
}

void TVmPageList::ReadHeader(int headerSize)
{
    m_headerSize = headerSize;
    char raw[HeaderSize] = {};
    m_stream->Seek(0);
    if (m_stream->Read(raw, m_headerSize) != m_headerSize)
        Damaged(Vm3Const().printer.DamagedShortHeader);
    TVmPageListHeader h;
    h.HeaderSize = m_headerSize;
    h.FormatVersion = qFromLittleEndian<qint16>(raw);
    h.LibraryVersion = qFromLittleEndian<qint16>(raw + 2);
    h.PageCount = I32(raw + 8);
    bool old = m_headerSize == OldHeaderSize;
    h.Created = qFromLittleEndian<double>(raw + (old ? 12 : 16));
    h.Compressed = raw[old ? 21 : 25] != 0;
    if (h.PageCount < 0)
        Damaged(Vm3Const().printer.DamagedPageCount.arg(h.PageCount));
    m_header = h;
    m_storedCount = h.PageCount;
    m_compression = h.Compressed;
}

// Follows the chain over every page the header counts, so that nothing later trusts an offset
// the file has not shown to be consistent: each record starts where the previous one said,
// carries its own number, ends inside the file and points back to its start. A header may
// count fewer pages than the chain holds (an older file kept the count of its first page); the
// records past the count must be whole too, and the chain must end where the file ends, since
// the last page is found through the file's last four bytes.
void TVmPageList::CheckChain()
{
    const qint64 size = m_stream->Size();
    const int count = m_storedCount;
    if (count > 0 && (size - m_headerSize) / kRecordOverhead < count)
        Damaged(Vm3Const().printer.DamagedTooManyPages.arg(count));
    auto trailing = [&](qint64 from, int lastPage) {
        Damaged(Vm3Const().printer.DamagedTrailingBytes.arg(size - from).arg(lastPage));
    };
    m_offsets.clear();
    qint64 pos = m_headerSize;
    for (int i = 1; i <= count || pos < size; ++i) {
        if (pos + kRecordOverhead > size) {
            if (i > count)
                trailing(pos, i - 1);
            Damaged(Vm3Const().printer.DamagedMissingPage.arg(i).arg(count));
        }
        m_stream->Seek(pos);
        qint32 number = ReadInt32();
        qint64 next = ReadInt32();
        const bool whole = number == i && next >= pos + kRecordOverhead && next <= size;
        if (!whole && i > count)
            trailing(pos, i - 1);
        if (number != i)
            Damaged(Vm3Const().printer.DamagedNumbering.arg(i).arg(number));
        if (next < pos + kRecordOverhead || next > size)
            Damaged(Vm3Const().printer.DamagedOutside.arg(i));
        m_stream->Seek(next - 4);
        if (ReadInt32() != pos) {
            if (i > count)
                trailing(pos, i - 1);
            Damaged(Vm3Const().printer.DamagedEnding.arg(i));
        }
        m_offsets.push_back(quint32(pos));
        pos = next;
    }
    m_stream->Seek(m_headerSize);
}

void TVmPageList::AddPage(const QByteArray& emf)
{
    auto header = VmReadEmfHeader(emf.constData(), emf.size());
    if (!header || header->Bytes != quint32(emf.size()))
        throw vp::EGraphicError(Vm3Const().printer.PageNotEmf);
    if (!m_compression) {
        if (m_coder)
            m_coder->Drain();
        std::lock_guard guard(m_lock);
        WriteRecord(emf);
        m_storedCount = m_written;
        return;
    }
    if (!m_coder) {
        auto code = [](const QByteArray& page) {
            QByteArray payload(4, Qt::Uninitialized);
            payload.reserve(4 + page.size() / 2);
            PutI32(payload.data(), qint32(page.size()));
            TVmCompress coder(&payload);
            for (char c : page)
                coder.EncodeByte(uint8_t(c));
            coder.Finish();
            return payload;
        };
        auto write = [this](const QByteArray& payload) {
            std::lock_guard guard(m_lock);
            WriteRecord(payload);
        };
        // The pages queued behind a failed one are dropped: the count falls back to what the
        // stream holds, and fetches waiting for those pages give up.
        auto failed = [this] {
            std::lock_guard guard(m_lock);
            m_storedCount = m_written;
            m_pageWritten.notify_all();
        };
        const int threads = TVmOrderedCoder::DefaultThreads();
        m_coder = std::make_unique<TVmOrderedCoder>(code, write, failed, threads, 2 * threads + 2);
    }
    {
        std::lock_guard guard(m_lock);
        if (!m_stream)
            throw vp::EFileError(Vm3Const().printer.NoPageStream);
        ++m_storedCount;
    }
    try {
        m_coder->Submit(emf);
    } catch (...) {
        std::lock_guard guard(m_lock);
        m_storedCount = m_written;
        throw;
    }
}

void TVmPageList::WriteRecord(const QByteArray& body)
{
    if (!m_stream)
        throw vp::EFileError(Vm3Const().printer.NoPageStream);
    // A failed write (a full disk) must leave the store as it was: the bytes of a partial
    // record would break the chain for the pages before it and for every page after it.
    const qint64 sizeBefore = m_stream->Size();
    const qint64 positionBefore = m_stream->Position();
    const TVmPageListHeader headerBefore = m_header;
    const int number = m_written + 1;
    try {
        // The index changes only once the record is written, so a failed write leaves it as
        // it was; growing it here, before the write, keeps that last step from failing.
        if (m_offsets.capacity() < size_t(number))
            m_offsets.reserve(std::max(size_t(number), 2 * m_offsets.capacity()));
        if (number == 1)
            WriteHeader(1);
        const qint64 start = m_stream->Seek(0, TVmSeekOrigin::End);
        const qint64 next = start + kRecordOverhead + body.size();
        if (next > std::numeric_limits<qint32>::max())
            throw vp::EFileError(Vm3Const().printer.PageStoreFull);
        // The record is assembled first and written in one piece; its bytes are those of the
        // placeholder-and-patch sequence.
        QByteArray record(8, Qt::Uninitialized);
        PutI32(record.data(), number);
        PutI32(record.data() + 4, qint32(next));
        record.append(body);
        char tail[4];
        PutI32(tail, qint32(start));
        record.append(tail, 4);
        m_stream->Write(record.constData(), record.size());
        m_offsets.resize(size_t(number - 1));
        m_offsets.push_back(quint32(start));
    } catch (...) {
        try {
            m_stream->Truncate(sizeBefore);
            m_stream->Seek(std::min(positionBefore, sizeBefore));
        } catch (const vp::EFileError&) {
            // The write's own error says more; the pages stored before stay readable unless
            // the file cannot even be cut back.
        }
        m_header = headerBefore;
        throw;
    }
    m_written = number;
    m_pageWritten.notify_all();
}

std::optional<QByteArray> TVmPageList::FetchPage(int n)
{
    if (n < 1 || n > m_storedCount)
        return std::nullopt;
    std::unique_lock guard(m_lock);
    m_pageWritten.wait(guard, [this, n] { return n <= m_written || n > m_storedCount || !m_stream; });
    if (!m_stream || n > m_written)
        return std::nullopt;
    // Every stored page has been indexed: appended here, or checked when its file was opened.
    if (size_t(n) > m_offsets.size())
        Damaged(Vm3Const().printer.DamagedNotInChain.arg(n));
    const qint64 size = m_stream->Size();
    const qint64 start = m_offsets[size_t(n - 1)];
    m_stream->Seek(start);
    char fields[8];
    if (m_stream->Read(fields, 8) != 8)
        Damaged(Vm3Const().printer.DamagedEnd);
    if (I32(fields) != n)
        Damaged(Vm3Const().printer.DamagedNumbering.arg(n).arg(I32(fields)));
    const qint64 next = I32(fields + 4);
    if (next < start + kRecordOverhead || next > size)
        Damaged(Vm3Const().printer.DamagedOutside.arg(n));
    const qint64 payloadStart = start + 8;
    const qint64 payloadEnd = next - 4;

    QByteArray emf;
    if (m_compression) {
        if (payloadEnd - payloadStart < 4)
            Damaged(Vm3Const().printer.DamagedShortPage.arg(n));
        const qint64 length = ReadInt32();
        const qint64 codeStart = payloadStart + 4;
        // Every byte takes at least one bit of code, which bounds what a length may claim.
        if (length < VmEmfHeaderMinimum || length > (payloadEnd - codeStart) * 8)
            Damaged(Vm3Const().printer.DamagedPageLength.arg(n).arg(length));
        qint64 fed = 0;
        auto source = [&](char* buffer, qint64 max) -> qint64 {
            qint64 want = std::min(max, payloadEnd - codeStart - fed);
            if (want <= 0)
                return 0;
            qint64 got = m_stream->Read(buffer, want);
            fed += std::max<qint64>(got, 0);
            return got;
        };
        emf.resize(length);
        qint64 consumed = 0;
        try {
            TVmCompress coder(source);
            char* out = emf.data();
            for (qint64 i = 0; i < length; ++i)
                out[i] = char(coder.DecodeByte());
            consumed = coder.BytesConsumed();
        } catch (const vp::EFileError&) {
            Damaged(Vm3Const().printer.DamagedCodeShort.arg(n));
        }
        if (codeStart + consumed != payloadEnd)
            Damaged(Vm3Const().printer.DamagedCodeLong.arg(n));
    } else {
        const qint64 length = payloadEnd - payloadStart;
        if (length < VmEmfHeaderMinimum)
            Damaged(Vm3Const().printer.DamagedShortPage.arg(n));
        emf.resize(length);
        if (m_stream->Read(emf.data(), length) != length)
            Damaged(Vm3Const().printer.DamagedEnd);
    }
    auto header = VmReadEmfHeader(emf.constData(), emf.size());
    if (!header || header->Bytes != quint32(emf.size()))
        Damaged(Vm3Const().printer.DamagedNotEmf.arg(n));
    m_stream->Seek(payloadEnd);
    if (ReadInt32() != start)
        Damaged(Vm3Const().printer.DamagedEnding.arg(n));
    return emf;
}

void TVmPageList::Flush()
{
    if (m_coder)
        m_coder->Drain();
}

void TVmPageList::CompleteList()
{
    // The header counts the pages written, also when coding one of them failed: that error
    // goes to the caller after the header is right.
    std::exception_ptr failure;
    if (m_coder) {
        try {
            m_coder->Drain();
        } catch (...) {
            failure = std::current_exception();
        }
    }
    {
        std::lock_guard guard(m_lock);
        if (m_stream)
            WriteHeader(m_written);
    }
    if (failure)
        std::rethrow_exception(failure);
}

void TVmPageList::OpenFile(const QString& fileName)
{
    DiscardCoding();
    std::lock_guard guard(m_lock);
    std::unique_ptr<TVmStream> opened = TVmStream::OpenStored(fileName);
    // Keep the current pages until the new file has proved readable.
    std::unique_ptr<TVmStream> previous = std::move(m_stream);
    const int previousCount = m_storedCount;
    const int previousWritten = m_written;
    const bool previousCompression = m_compression;
    const int previousHeaderSize = m_headerSize;
    const TVmPageListHeader previousHeader = m_header;
    std::vector<quint32> previousOffsets = std::move(m_offsets);
    m_stream = std::move(opened);
    try {
        const int probed = DetectHeaderSize();
        try {
            ReadHeader(probed);
            CheckChain();
        } catch (const vp::EFileError&) {
            // The probe recognises the older header only in front of a plain page; a file of
            // compressed pages with that header reads wrong as the current layout and is
            // tried again as the older one. Its first error is the one to report.
            if (probed == OldHeaderSize)
                throw;
            std::exception_ptr first = std::current_exception();
            try {
                ReadHeader(OldHeaderSize);
                CheckChain();
            } catch (const vp::EFileError&) {
                std::rethrow_exception(first);
            }
        }
    } catch (...) {
        m_stream = std::move(previous);
        m_storedCount = previousCount;
        m_written = previousWritten;
        m_compression = previousCompression;
        m_headerSize = previousHeaderSize;
        m_header = previousHeader;
        m_offsets = std::move(previousOffsets);
        throw;
    }
    m_written = m_storedCount;
    m_pageWritten.notify_all();
}

bool TVmPageList::CopyToFile(const QString& fileName, const TVmCopyProgress& progress)
{
    std::lock_guard guard(m_lock);
    if (!m_stream)
        throw vp::EFileError(Vm3Const().printer.NoPagesToSave);
    QSaveFile file(fileName);
    // Unbuffered: a block that does not fit fails as it is written, with the system's reason.
    // Left to the commit, the buffer's last bytes are flushed and the file put in place even
    // when they do not fit.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        throw vp::EFileError(Vm3Const().printer.FileCreate.arg(fileName, file.errorString()));
    // A save file that goes uncommitted removes what was written.
    if (!m_stream->CopyAllTo(file, progress))
        return false;
    if (!file.commit())
        throw vp::EFileError(Vm3Const().printer.FileWrite.arg(fileName, file.errorString()));
    return true;
}
