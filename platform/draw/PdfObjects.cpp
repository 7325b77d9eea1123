/*
 * Builds PDF syntax. Formatting helpers append numbers and strings to std::string, and Deflate
 * compresses stream data with zlib. ObjectWriter passes objects to a QIODevice through a buffer
 * and records each object's byte offset as it begins: the bytes already handed over plus the
 * buffer's length. Finish turns those offsets into the cross-reference table and trailer.
 */
#include "platform/draw/PdfObjects_p.h"

#include "platform/core/Errors.h"
#include "platform/core/WriteAll.h"

#include <QIODevice>
#include <QString>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cmath>

#include <zlib.h>

namespace vp::pdf {

namespace {

// Page contents are mostly text operators: the fastest level keeps nearly all of the gain
// of the default level at a fraction of its time.
constexpr int kDeflateLevel = 1;
// Once the buffer reaches 64 KiB it goes to the device; stream data of at least this size bypasses
// the buffer.
constexpr size_t kFlushAt = 1 << 16;

}  // namespace

void AppendInt(std::string& out, long long value)
{
    char digits[24];
    // 24 bytes hold any long long, sign included.
    auto r = std::to_chars(digits, digits + sizeof digits, value);
    out.append(digits, r.ptr);
    out.push_back(' ');
}

void AppendNumber(std::string& out, double value)
{
    // NaN and infinities would make invalid syntax, so they become 0.
    if (!std::isfinite(value))
        value = 0;
    // Most coordinates are whole pixels.
    if (value == std::trunc(value) && std::abs(value) < 1e9) {
        AppendInt(out, (long long)value);
        return;
    }
    // Far outside any page: clamped where viewers still read it.
    value = std::clamp(value, -32000000.0, 32000000.0);
    // E.g. -12.25 gives -12250: "-", then "12", then fraction 250 trimmed to ".25". A value such
    // as 0.0004 rounds to 0 and prints "0".
    long long thousandths = std::llround(value * 1000);
    if (thousandths < 0) {
        out.push_back('-');
        thousandths = -thousandths;
    }
    char digits[24];
    auto r = std::to_chars(digits, digits + sizeof digits, thousandths / 1000);
    out.append(digits, r.ptr);
    int fraction = int(thousandths % 1000);
    if (fraction != 0) {
        out.push_back('.');
        char f[3] = {char('0' + fraction / 100), char('0' + fraction / 10 % 10), char('0' + fraction % 10)};
        int n = 3;
        // The fraction is non-zero here, so at least one digit remains.
        while (f[n - 1] == '0')
            --n;
        out.append(f, size_t(n));
    }
    out.push_back(' ');
}

void AppendTextString(std::string& out, const QString& text)
{
    static const char hex[] = "0123456789ABCDEF";
    out += "<FEFF";
    for (QChar c : text) {
        const char16_t u = c.unicode();
        // Each UTF-16 unit, surrogates included, becomes four digits; u is at most 0xFFFF, so u >>
        // 12 stays within the table.
        out.push_back(hex[u >> 12]);
        out.push_back(hex[(u >> 8) & 15]);
        out.push_back(hex[(u >> 4) & 15]);
        out.push_back(hex[u & 15]);
    }
    out += "> ";
}

ObjectWriter::ObjectWriter(QIODevice& output) : m_output(output)
{
    // The second line's high bytes tell transfer programs the file is binary.
    m_buffer = "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n";
}

int ObjectWriter::Reserve()
{
    // Object numbers are indexes into m_offsets. Entry 0 is taken from the start, so the first
    // number handed out is 1.
    m_offsets.push_back(-1);
    return int(m_offsets.size() - 1);
}

void ObjectWriter::BeginObject(int number)
{
    // Offset in the file: bytes already written plus those waiting in the buffer. `number` must
    // have come from Reserve.
    m_offsets[size_t(number)] = m_flushed + qint64(m_buffer.size());
    AppendInt(m_buffer, number);
    m_buffer += "0 obj\n";
}

void ObjectWriter::EndObject()
{
    m_buffer += "\nendobj\n";
    if (m_buffer.size() >= kFlushAt)
        Flush();
}

void ObjectWriter::WriteObject(int number, std::string_view text)
{
    BeginObject(number);
    m_buffer.append(text);
    EndObject();
}

std::string Deflate(std::string_view data)
{
    // compressBound leaves room for any input; the result is then cut to the size compress2
    // reports.
    uLongf size = compressBound(uLong(data.size()));
    std::string deflated(size, '\0');
    if (compress2(reinterpret_cast<Bytef*>(deflated.data()), &size, reinterpret_cast<const Bytef*>(data.data()),
                  uLong(data.size()), kDeflateLevel) != Z_OK)
        throw EGraphicError(QStringLiteral("cannot compress a PDF stream"));
    deflated.resize(size);
    return deflated;
}

void ObjectWriter::WriteStream(int number, std::string_view dictionary, std::string_view data, bool deflated)
{
    BeginObject(number);
    m_buffer += "<< ";
    m_buffer.append(dictionary);
    m_buffer += "/Length ";
    // /Length is the size of the data as stored, so compressed when deflated.
    AppendInt(m_buffer, qint64(data.size()));
    if (deflated)
        m_buffer += "/Filter /FlateDecode ";
    m_buffer += ">>\nstream\n";
    if (data.size() >= kFlushAt) {
        // Flushing first keeps the bytes in file order and updates m_flushed; the large data then
        // goes out without being copied into the buffer.
        Flush();
        WriteOut(data);
    } else {
        m_buffer.append(data);
    }
    m_buffer += "\nendstream";
    EndObject();
}

void ObjectWriter::Finish(int catalog, int info)
{
    // Offset of the table itself, needed for startxref.
    const qint64 xref = m_flushed + qint64(m_buffer.size());
    m_buffer += "xref\n0 ";
    AppendInt(m_buffer, qint64(m_offsets.size()));
    // Ends the "0 N" subsection header with a newline instead of AppendInt's blank.
    m_buffer.back() = '\n';
    m_buffer += "0000000000 65535 f \n";
    char entry[48];
    for (size_t i = 1; i < m_offsets.size(); ++i) {
        // An object reserved and never written is marked free, which readers accept.
        if (m_offsets[i] < 0)
            std::snprintf(entry, sizeof entry, "%010d 00001 f \n", 0);
        else
            std::snprintf(entry, sizeof entry, "%010lld 00000 n \n", (long long)m_offsets[i]);
        // Each entry is 20 bytes: ten digits, blank, five digits, blank, type letter, blank,
        // newline.
        m_buffer += entry;
        if (m_buffer.size() >= kFlushAt)
            Flush();
    }
    m_buffer += "trailer\n<< /Size ";
    AppendInt(m_buffer, qint64(m_offsets.size()));
    m_buffer += "/Root ";
    AppendInt(m_buffer, catalog);
    m_buffer += "0 R /Info ";
    AppendInt(m_buffer, info);
    m_buffer += "0 R >>\nstartxref\n";
    AppendInt(m_buffer, xref);
    m_buffer.back() = '\n';
    m_buffer += "%%EOF\n";
    Flush();
}

void ObjectWriter::Flush()
{
    if (m_buffer.empty())
        return;
    WriteOut(m_buffer);
    m_buffer.clear();
}

void ObjectWriter::WriteOut(std::string_view data)
{
    if (!WriteAll(m_output, data.data(), qint64(data.size())))
        throw EFileError(m_output.errorString());
    // Counts only bytes the device accepted; every recorded offset depends on this total.
    m_flushed += qint64(data.size());
}

}  // namespace vp::pdf
