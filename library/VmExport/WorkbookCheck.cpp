/*
 * Checks a workbook zip before it is copied to its target. ReadDirectory finds the end record near
 * the end of the file, follows the zip64 locator when a figure is saturated, and lists each member
 * from the central directory. VmWorkbookFault passes every .xml and .rels member to WholeXml.
 * WholeXml reads the member from its local header, inflates or copies it in chunks, compares its
 * length and CRC-32 with the directory, and then looks for the closing tag of its root element.
 * The first fault found is returned as text, and the members after it are not checked.
 */
#include "library/VmExport/VmExport_p.h"

#include "library/Vm3Const/Vm3Const.h"

#include <QFile>

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <optional>

namespace {

// What the zip's central directory says of one member.
struct Member {
    QString name;
    int method = 0;
    quint32 crc = 0;
    quint64 packed = 0;
    quint64 size = 0;
    quint64 localHeader = 0;
};

quint16 U16(const QByteArray& b, qint64 at)
{
    // Little-endian reads. A field outside the buffer reads as 0, so a short read fails the
    // signature checks that follow instead of reading past the end.
    if (at < 0 || at + 2 > b.size())
        return 0;
    const auto* p = reinterpret_cast<const uchar*>(b.constData() + at);
    return quint16(p[0] | p[1] << 8);
}

quint32 U32(const QByteArray& b, qint64 at)
{
    if (at < 0 || at + 4 > b.size())
        return 0;
    return quint32(U16(b, at)) | quint32(U16(b, at + 2)) << 16;
}

quint64 U64(const QByteArray& b, qint64 at)
{
    return quint64(U32(b, at)) | quint64(U32(b, at + 4)) << 32;
}

QByteArray ReadAt(QFile& file, quint64 offset, qint64 count)
{
    // A failed seek or a short file gives an empty or short array, which the readers above then
    // see as zeros.
    if (!file.seek(qint64(offset)))
        return {};
    return file.read(count);
}

// The members of the zip in `file`, none when its directory cannot be read.
std::optional<std::vector<Member>> ReadDirectory(QFile& file)
{
    const qint64 fileSize = file.size();
    // The end record is the last 22 bytes but a comment of up to 65535.
    const qint64 tailSize = std::min<qint64>(fileSize, 22 + 65535);
    const QByteArray tail = ReadAt(file, quint64(fileSize - tailSize), tailSize);
    // Scans backward from the last place a 22-byte record fits, so the signature nearest the end
    // wins. A zip without a comment matches at once, at tail.size() - 22.
    qint64 end = tail.size() - 22;
    while (end >= 0 && U32(tail, end) != 0x06054b50)
        --end;
    if (end < 0)
        return std::nullopt;
    quint64 count = U16(tail, end + 10);
    quint64 directorySize = U32(tail, end + 12);
    quint64 directoryOffset = U32(tail, end + 16);
    if (count == 0xFFFF || directorySize == 0xFFFFFFFF || directoryOffset == 0xFFFFFFFF) {
        // A large zip keeps the figures in its zip64 end record, found through its locator.
        if (end < 20 || U32(tail, end - 20) != 0x07064b50)
            return std::nullopt;
        // The locator holds the zip64 record's offset at byte 8. In that record, the count, size
        // and offset sit at bytes 32, 40 and 48.
        const QByteArray record = ReadAt(file, U64(tail, end - 20 + 8), 56);
        if (U32(record, 0) != 0x06064b50)
            return std::nullopt;
        count = U64(record, 32);
        directorySize = U64(record, 40);
        directoryOffset = U64(record, 48);
    }
    // A directory that would run past the end of the file is rejected rather than read short.
    if (directoryOffset + directorySize > quint64(fileSize))
        return std::nullopt;
    const QByteArray directory = ReadAt(file, directoryOffset, qint64(directorySize));
    std::vector<Member> members;
    qint64 at = 0;
    // Each central record is 46 fixed bytes followed by its name, extra field and comment, and the
    // next record starts right after them.
    for (quint64 i = 0; i < count; ++i) {
        if (U32(directory, at) != 0x02014b50)
            return std::nullopt;
        Member m;
        m.method = U16(directory, at + 10);
        m.crc = U32(directory, at + 16);
        m.packed = U32(directory, at + 20);
        m.size = U32(directory, at + 24);
        const int nameLength = U16(directory, at + 28);
        const int extraLength = U16(directory, at + 30);
        const int commentLength = U16(directory, at + 32);
        m.localHeader = U32(directory, at + 42);
        m.name = QString::fromUtf8(directory.mid(at + 46, nameLength));
        // Figures too large for their field are in the zip64 extra field, in this order.
        qint64 extra = at + 46 + nameLength;
        const qint64 extraEnd = extra + extraLength;
        while (extra + 4 <= extraEnd) {
            const int id = U16(directory, extra);
            const int length = U16(directory, extra + 2);
            if (id == 0x0001) {
                qint64 field = extra + 4;
                for (quint64* value : {&m.size, &m.packed, &m.localHeader})
                    if (*value == 0xFFFFFFFF) {
                        *value = U64(directory, field);
                        field += 8;
                    }
            }
            // Every extra block is skipped by its own length, whatever its id. The loop stops once
            // fewer than 4 bytes remain before extraEnd.
            extra += 4 + length;
        }
        members.push_back(m);
        at = extraEnd + commentLength;
        // Lengths that run past the directory mean the directory cannot be trusted, so the whole
        // read fails.
        if (at > directory.size())
            return std::nullopt;
    }
    return members;
}

// The name of the root element of an XML text that starts with `head`.
QByteArray RootName(const QByteArray& head)
{
    qint64 at = 0;
    // Steps past each '<' followed by '?' or '!', so the first other tag is taken as the root. For
    // example, <?xml ...?><worksheet xmlns=...> gives worksheet.
    for (;;) {
        at = head.indexOf('<', at);
        if (at < 0 || at + 1 >= head.size())
            return {};
        const char next = head.at(at + 1);
        if (next != '?' && next != '!')
            break;
        ++at;
    }
    qint64 end = at + 1;
    while (end < head.size() && !std::strchr(" \t\r\n/>", head.at(end)))
        ++end;
    return head.mid(at + 1, end - at - 1);
}

// Inflates one XML file of the zip and says whether it is whole.
bool WholeXml(QFile& file, const Member& m)
{
    const QByteArray local = ReadAt(file, m.localHeader, 30);
    if (U32(local, 0) != 0x04034b50)
        return false;
    // The data begins after the 30-byte local header plus the local header's own name and extra
    // lengths, which are read here instead of taken from the directory.
    quint64 offset = m.localHeader + 30 + U16(local, 26) + U16(local, 28);
    if (!file.seek(qint64(offset)))
        return false;
    z_stream z{};
    // Negative window bits select raw deflate, since zip members carry no zlib header.
    if (m.method == 8 && inflateInit2(&z, -MAX_WBITS) != Z_OK)
        return false;
    struct End {
        z_stream& z;
        bool inflating;
        ~End()
        {
            if (inflating)
                inflateEnd(&z);
        }
    } end{z, m.method == 8};
    // This check comes after End is built, so an inflater that was initialised is still freed on
    // this return.
    if (m.method != 0 && m.method != 8)
        return false;
    constexpr qint64 kChunk = 1 << 16;
    QByteArray head;
    QByteArray tail;
    quint64 produced = 0;
    uLong crc = crc32(0, nullptr, 0);
    quint64 left = m.packed;
    std::vector<Bytef> out(static_cast<size_t>(kChunk));
    // Hashes and counts every produced byte. It keeps the first 512 bytes for the root name and
    // the last 256 for the closing tag.
    const auto take = [&](const Bytef* data, size_t n) {
        crc = crc32(crc, data, uInt(n));
        produced += n;
        const auto* chars = reinterpret_cast<const char*>(data);
        if (head.size() < 512)
            head.append(chars, qint64(std::min<size_t>(n, size_t(512 - head.size()))));
        tail.append(chars, qint64(n));
        if (tail.size() > 256)
            tail = tail.right(256);
    };
    int status = Z_OK;
    // Reads no more than the packed size. When the file ends early, read returns nothing and the
    // member fails.
    while (left > 0) {
        QByteArray in = file.read(qint64(std::min<quint64>(left, kChunk)));
        if (in.isEmpty())
            return false;
        left -= quint64(in.size());
        if (m.method == 0) {
            take(reinterpret_cast<const Bytef*>(in.constData()), size_t(in.size()));
            continue;
        }
        z.next_in = reinterpret_cast<Bytef*>(in.data());
        z.avail_in = uInt(in.size());
        // Repeats while inflate fills the whole output buffer, because more output may be pending
        // from this chunk of input.
        do {
            z.next_out = out.data();
            z.avail_out = uInt(out.size());
            status = inflate(&z, Z_NO_FLUSH);
            if (status != Z_OK && status != Z_STREAM_END)
                return false;
            take(out.data(), out.size() - z.avail_out);
        } while (z.avail_out == 0 && status != Z_STREAM_END);
    }
    // Stored members have no stream end to reach. A deflate stream that never ends, or a wrong
    // length or CRC, marks the member as cut short.
    if ((m.method == 8 && status != Z_STREAM_END) || produced != m.size || crc != m.crc)
        return false;
    const QByteArray root = RootName(head);
    // Trailing whitespace is ignored. For example, a root named worksheet needs the text to end
    // with </worksheet>.
    return !root.isEmpty() && tail.trimmed().endsWith("</" + root + '>');
}

}  // namespace

QString VmWorkbookFault(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return file.errorString();
    const std::optional<std::vector<Member>> members = ReadDirectory(file);
    // A zip that lists no members counts as damaged too.
    if (!members || members->empty())
        return Vm3Const().export_.XlsxDamaged;
    for (const Member& m : *members) {
        // Only XML parts are inflated and checked; any other member is skipped.
        if (!m.name.endsWith(QLatin1String(".xml")) && !m.name.endsWith(QLatin1String(".rels")))
            continue;
        if (!WholeXml(file, m))
            return Vm3Const().export_.XlsxEntryCut.arg(m.name);
    }
    return QString();
}
